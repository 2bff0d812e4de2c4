#pragma once

#include "providers/theme_provider.h"

#include <QColor>
#include <QPalette>
#include <QString>

namespace qv::ui {

// The colours of one theme, derived from the seed colour 0xFF4A90D9.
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
};

// Light and dark themes applied to the whole application as one palette
// plus one style sheet; body text in "Sub", titles in "Head".
class Theme {
public:
    static constexpr QRgb seed = 0xFF4A90D9;

    static ThemeColors colors(bool dark);
    static QPalette palette(bool dark);
    static QString styleSheet(bool dark);

    // Whether a theme mode shows dark; "system" follows the palette the
    // platform gave before any theme was applied.
    static bool isDark(ThemeMode mode);
    // Registers the fonts and applies the light or dark theme (Fusion style,
    // palette, style sheet, body font). Cheap when nothing changes.
    static void apply(bool dark);
    // The theme applied last (light before any).
    static bool appliedDark();
};

// A colour as stylesheet text: #rrggbb, or rgba() when it is see-through.
QString cssColor(const QColor &color);

} // namespace qv::ui
