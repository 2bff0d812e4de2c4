#pragma once

// Names live on one line: in lists, cards, receipts and the order form.

#include <QString>

namespace qv {

// Turns each run of whitespace that holds a line break or a tab into one
// space; other runs of spaces stay as they are.
QString joinLines(const QString &text);

// A name as it is saved: its lines joined (joinLines) and the blanks around
// it trimmed. Addresses, notes and the receipt's header and footer keep
// their line breaks and do not come here.
QString oneLineName(const QString &text);

} // namespace qv
