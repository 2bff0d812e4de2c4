#pragma once

#include <QRgb>

namespace qv {

// The colour every theme is derived from. It lives below the widgets'
// palette so that a holder's figures (the branch colours of the analytics)
// can start with it too.
inline constexpr QRgb kSeedColor = 0xFF4A90D9;

} // namespace qv
