/*
 * Builds the analytics screens' style sheet from two parts: fixed rules for cards, dividers and
 * the branch strip, then rules generated per accent from a table of named colours. A widget picks
 * its colour when its "accent" property equals an entry's name. The combined text then goes to
 * fillColors for the chosen theme.
 */
#include "widgets/style/analytics_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::analytics_style {

namespace {

// One accent: the property value that the selectors match, paired with its colour.
struct Accent {
    const char *name;
    QRgb rgb;
};

// The colours figures, ranks and branch cards are drawn in, by the name a
// widget's "accent" property gives.
constexpr Accent accents[] = {
    {"seed", colors::seed},         {"purple", colors::purple}, {"deepPurple", colors::deepPurple},
    {"teal", colors::teal},         {"indigo", colors::indigo}, {"blue", colors::blue},
    {"lightBlue", colors::lightBlue}, {"redAccent", colors::redAccent}, {"orange", colors::orange},
};

// For each accent, emits rules that tint figure and sales labels in the full colour, give bordered
// frames an edge, and give rank badges a wash. Branch cards get a wash, an edge and a hover shade.
QString accentRules(bool dark)
{
    QString rules;
    for (const Accent &a : accents) {
        const QString name = QString::fromLatin1(a.name);
        const QString full = cssColor(QColor::fromRgba(a.rgb));
        // The alphas are stronger in the dark theme: the wash is 0.22 against 0.12, the edge 0.55
        // against 0.35, and the hover 0.3 against 0.18.
        const QString wash = cssColor(colors::withAlpha(a.rgb, dark ? 0.22 : 0.12));
        const QString edge = cssColor(colors::withAlpha(a.rgb, dark ? 0.55 : 0.35));
        const QString hover = cssColor(colors::withAlpha(a.rgb, dark ? 0.3 : 0.18));
        rules += QStringLiteral("QLabel#figureValue[accent=\"%1\"], QLabel#branchCardSales[accent=\"%1\"] "
                                "{ color: %2; }\n")
                     .arg(name, full);
        rules += QStringLiteral("QFrame[bordered=\"true\"][accent=\"%1\"] { border: 1px solid %2; }\n").arg(name, edge);
        // arg replaces only the numbered markers %1 to %3, so %radius.button% passes through
        // unchanged and is left for fillColors.
        rules += QStringLiteral("QLabel#rankBadge[accent=\"%1\"] { color: %2; background: %3; border-radius: %radius.button%; }\n")
                     .arg(name, full, wash);
        rules += QStringLiteral("QPushButton#branchAnalyticsCard[accent=\"%1\"] { background: %2; border: 1px solid %3; }\n"
                                "QPushButton#branchAnalyticsCard[accent=\"%1\"]:hover { background: %4; }\n")
                     .arg(name, wash, edge, hover);
    }
    return rules;
}

} // namespace

QString analyticsStyleSheet(bool dark)
{
    const QString sheet = QStringLiteral(R"(
QFrame[analyticsCard="true"] { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; }
QFrame[analyticsCard="true"] QLabel { background: transparent; border: none; }
QFrame#analyticsDivider { background: %divider%; border: none; }
QPushButton#branchAnalyticsCard { border-radius: %radius.card%; padding: 0; text-align: left; }
QPushButton#branchAnalyticsCard QLabel { background: transparent; border: none; }
QScrollArea#branchStripScroll, QScrollArea#branchStripScroll > QWidget > QWidget { background: transparent; }
QWidget#branchStrip { background: transparent; }
QTabBar#trendTabs { background: transparent; }
)");
    // The accent rules follow the base sheet. The base branch card rule sets no background, so a
    // card's fill and border come only from its accent.
    return fillColors(sheet + accentRules(dark), dark);
}

} // namespace qv::ui::analytics_style
