#pragma once

#include "core/constants/seed_color.h"

#include <QColor>

// The colours of the program in one place: the named swatches the rules and
// painters pick from, and for each theme the colour of every role.
namespace qv::ui::colors {

inline constexpr QRgb seed = kSeedColor; // every theme is derived from it
inline constexpr QRgb primary = seed;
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

// Accents of the menus' tiles and figures (Material shades).
inline constexpr QRgb deepOrange = 0xFFFF5722;
inline constexpr QRgb indigo = 0xFF3F51B5;
inline constexpr QRgb teal = 0xFF009688;
inline constexpr QRgb lightBlue = 0xFF03A9F4;
inline constexpr QRgb deepPurple = 0xFF673AB7;
inline constexpr QRgb purple = 0xFF9C27B0;
inline constexpr QRgb blueGrey = 0xFF607D8B;
inline constexpr QRgb brown = 0xFF795548;
inline constexpr QRgb reportsStart = 0xFF0B8A8F;
inline constexpr QRgb reportsEnd = 0xFF12B5B0;

// Accents of the sign-in screens.
inline constexpr QRgb redAccent = 0xFFFF5252;
// The modules of a customer's QR code, on white in both themes.
inline constexpr QRgb customerQr = 0xFF2C3E50;
inline constexpr QRgb redAccent100 = 0xFFFF8A80;
inline constexpr QRgb red50 = 0xFFFFEBEE;
inline constexpr QRgb red100 = 0xFFFFCDD2;
inline constexpr QRgb red800 = 0xFFC62828;
inline constexpr QRgb blueAccent = 0xFF448AFF;
inline constexpr QRgb blue50 = 0xFFE3F2FD;
inline constexpr QRgb blue200 = 0xFF90CAF9;
inline constexpr QRgb blue700 = 0xFF1976D2;

// The diagonal gradient behind the sign-in and setup screens, and the
// colour under it.
inline constexpr QRgb signInGradientStart = 0xFF2C3E50;
inline constexpr QRgb signInGradientMiddle = 0xFF1A5276;
inline constexpr QRgb signInGradientEnd = 0xFF007AFF;
inline constexpr QRgb signInUnderlay = 0xFF1A2A3A;

inline QColor withAlpha(QRgb rgb, qreal alpha)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace qv::ui::colors

namespace qv::ui {

// The colour of each role in one theme; themeColors() holds the table for
// light and for dark.
struct ThemeColors {
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor surface;   // page background
    QColor onSurface; // text on pages
    QColor card;
    QColor divider;
    QColor appBar;
    QColor onAppBar;
    QColor inputFill;
    QColor inputOutline;
    QColor hint;
    QColor error;
    QColor muted;    // unselected navigation entries
    QColor disabled; // disabled text and icons (the restriction card's lock)
};

ThemeColors themeColors(bool dark);

} // namespace qv::ui
