#pragma once

#include <QColor>
#include <QString>

// Colours and style rules of the receipt preview and the receipt and printer
// settings screens. The receipt card shows paper, so its colours stay the same
// in both themes.
namespace qv::ui::receipt_style {

inline constexpr QRgb paperInk = 0xFF212121;
inline constexpr QRgb paperInkSoft = 0xFF424242;
inline constexpr QRgb paperGreen = 0xFF2E7D32;
inline constexpr QRgb paperOrange = 0xFFEF6C00;
inline constexpr QRgb paperShadow = 0x19000000; // under the card, faint in both themes

// The style rules of these screens for one theme, set on their roots
// (`useScreenStyle`).
QString receiptStyleSheet(bool dark);

} // namespace qv::ui::receipt_style
