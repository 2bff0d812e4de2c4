/*
 * Fixed ARGB values for the theme and widgets: surfaces, a grey scale and status colours, all
 * fully opaque. withAlpha turns one of them into a QColor with a chosen opacity.
 */
#pragma once

#include <QColor>

// Colours shared by the widgets and the theme.
namespace qv::ui::colors {

inline constexpr QRgb primary = 0xFF4A90D9; // the seed colour
inline constexpr QRgb surfaceLight = 0xFFF5F7FA;
inline constexpr QRgb onSurfaceLight = 0xFF2C3E50;
inline constexpr QRgb surfaceDark = 0xFF121212;
inline constexpr QRgb cardDark = 0xFF1E1E1E;
inline constexpr QRgb inputFillDark = 0xFF2C2C2C;

inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb grey50 = 0xFFFAFAFA;
inline constexpr QRgb grey100 = 0xFFF5F5F5;
inline constexpr QRgb grey200 = 0xFFEEEEEE;
inline constexpr QRgb grey300 = 0xFFE0E0E0;
inline constexpr QRgb grey400 = 0xFFBDBDBD;
inline constexpr QRgb grey = 0xFF9E9E9E;
inline constexpr QRgb grey600 = 0xFF757575;
inline constexpr QRgb grey700 = 0xFF616161;

// Snack bar and status colours.
inline constexpr QRgb red = 0xFFF44336;
inline constexpr QRgb green = 0xFF4CAF50;
inline constexpr QRgb blue = 0xFF2196F3;
inline constexpr QRgb orange = 0xFFFF9800;
inline constexpr QRgb snackDefault = 0xFF323232;

// alpha runs from 0 (transparent) to 1 (opaque) and replaces the colour's own alpha. For example,
// withAlpha(red, 0.5) gives red at half opacity.
inline QColor withAlpha(QRgb rgb, qreal alpha)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace qv::ui::colors
