#pragma once

// Checks on amounts that the money parse and a plain cast leave open.

#include <QString>
#include <QtGlobal>

namespace qv {

// Whether typed money holds a minus sign ("-" or "−") anywhere: the money
// parse drops it, so every field that takes an amount refuses such a text.
bool hasMinusSign(const QString &text);

// A sum of centavos taken in double arithmetic (quantity times price), the
// fraction dropped toward zero; a sum past the 64-bit range stops at its end
// and a sum that is no number (NaN) is 0, so no figure is undefined.
qint64 truncatedCentavos(double centavos);

} // namespace qv
