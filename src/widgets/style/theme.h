#pragma once

#include "widgets/style/palette.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QPalette>
#include <QString>
#include <QVariant>

class QWidget;

namespace qv::ui {

// Light and dark themes applied to the whole application as one palette
// plus one style sheet; body text in "Sub", titles in "Head".
class Theme {
public:
    static constexpr QRgb seed = ::qv::ui::colors::seed;

    static ThemeColors colors(bool dark);
    static QPalette palette(bool dark);
    static QString styleSheet(bool dark);

    // Whether the platform's own palette, as it was before any theme was
    // applied, is dark.
    static bool platformDark();
    // Registers the fonts and applies the light or dark theme (Fusion style,
    // palette, style sheet, body font). Cheap when nothing changes.
    static void apply(bool dark);
    // The theme applied last (light before any).
    static bool appliedDark();
};

// Style rules that only one domain's screens use. They are set on each such
// screen's root rather than in the application's sheet, so a widget is
// matched only against the shared rules and those of the screen it is in.
enum class ScreenStyle { delivery, customers };

// Gives `root` the rules of its domain in the theme applied, and again at
// every change of theme (nothing before a theme is applied).
void useScreenStyle(QWidget *root, ScreenStyle style);

// Sets a style property and re-applies the style sheet to the widget and
// everything inside it.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);

// A colour as stylesheet text: #rrggbb, or rgba() when it is see-through.
QString cssColor(const QColor &color);

// Fills the %name% colour placeholders of style rules: first from `extra`,
// then from the palette of the theme (%primary%, %onSurface%, %card%,
// %hint%, ...) and the named swatches (%green%, %grey600%, %redAccent%, ...).
QString fillColors(QString sheet, bool dark, const QList<QPair<QString, QColor>> &extra = {});

} // namespace qv::ui
