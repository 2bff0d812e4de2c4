#pragma once

#include <QColor>
#include <QString>

// Colours and style rules of the order detail page and the record-payment
// dialog.
namespace qv::ui::order_detail_style {

inline constexpr QRgb paymentGreen = 0xFF43A047; // the payment history icon
inline constexpr QRgb balanceRed = 0xFFD32F2F;   // the dialog's outstanding balance
inline constexpr QRgb gcashTile = 0xFFE3F2FD;
inline constexpr QRgb gcashTileBorder = 0xFF90CAF9;
inline constexpr QRgb gcashInk = 0xFF1976D2;
inline constexpr QRgb mayaTile = 0xFFE8F5E9;
inline constexpr QRgb mayaTileBorder = 0xFFA5D6A7;
inline constexpr QRgb mayaInk = 0xFF2E7D32;

// The style rules of these screens for one theme, set on the page's root and
// on each of its dialogs (`useScreenStyle`).
QString orderDetailStyleSheet(bool dark);

} // namespace qv::ui::order_detail_style
