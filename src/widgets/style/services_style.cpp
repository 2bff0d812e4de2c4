/*
 * Builds the price list's style sheet for one theme in two parts. The first is a fixed rule text
 * with %name% tokens; the second is rules generated by accentRules for the accent colours of
 * service tags and icon tiles. The joined text goes through fillColors, which fills sizes, then
 * the extra colours given here, then theme roles and swatches. The generated part already holds
 * finished colours, so it passes through unchanged. A card's accent is chosen through the
 * serviceTag and serviceTile label properties, whose values must match the names listed in
 * accentRules.
 */
#include "widgets/style/services_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

#include <QList>
#include <QPair>

namespace qv::ui::services_style {

namespace {

// The tags and icon tiles: the accent on a light wash of itself.
QString accentRules(bool dark)
{
    // The string of each pair is the value a label's serviceTag or serviceTile property must hold
    // to get that accent. A name not listed here leaves such a label with only the shared radius
    // and padding rules.
    const QList<QPair<const char *, QRgb>> accents = {
        {"blue", colors::blue},     {"orange", colors::orange}, {"green", colors::green},
        {"purple", colors::purple}, {"teal", colors::teal},     {"deepPurple", colors::deepPurple},
    };
    QString rules;
    for (const auto &[name, rgb] : accents) {
        const QColor accent = QColor::fromRgba(rgb);
        QColor wash = accent;
        // The wash is the accent itself made translucent: alpha 0.22 on dark and 0.12 on light.
        // cssColor then writes it as an rgba of the accent's own red, green and blue.
        wash.setAlphaF(dark ? 0.22 : 0.12);
        // On dark the text is lightened by factor 150 so it stands out on a dark card. On light it
        // is darkened by factor 115 so it reads on the pale wash behind it.
        const QColor text = dark ? accent.lighter(150) : accent.darker(115);
        // Inside the card, whose rule clears its labels' background.
        rules += QStringLiteral("QPushButton#serviceCard QLabel[serviceTag=\"%1\"] { background: %2; color: %3; }\n"
                                "QPushButton#serviceCard QLabel[serviceTile=\"%1\"] { background: %2; }\n")
                     .arg(QLatin1String(name), cssColor(wash), cssColor(text));
    }
    // Two rules per accent and six accents give twelve lines. Their colours are already written by
    // cssColor, so no %token% is left in them for fillColors.
    return rules;
}

} // namespace

// The sheet is not const because accentRules' output is appended to it before filling.
QString servicesStyleSheet(bool dark)
{
    // Chips and type tiles are checkable buttons whose :checked state switches them to the primary
    // look. They are matched by the serviceChip and typeTile properties being present, whatever
    // their values.
    QString sheet = QStringLiteral(R"(
/* price list */
QWidget#servicesSidePanel { background: %card%; border-left: 1px solid %divider%; }
QFrame#serviceStatCard, QFrame#mostAvailedPanel { background: %card%; border: 1px solid %divider%; border-radius: %radius.button%; }
QFrame#serviceStatCard QLabel, QFrame#mostAvailedPanel QLabel { background: transparent; border: none; }
QLabel#mostAvailedCount { background: %primaryWash%; color: %primary%; border-radius: %radius.chip%; padding: %space.hairline% %space.small%; }
QLineEdit#servicesSearch { background: %inputFill%; border: 1px solid %inputOutline%; border-radius: %radius.button%; padding: %space.small% %space.compact%; color: %onSurface%; }
QLineEdit#servicesSearch:focus { border: 1px solid %primary%; }
QPushButton[serviceChip] { background: %card%; color: %onSurface%; border: 1px solid %divider%; border-radius: %radius.card%; padding: %space.xsmall% %space.mediumLarge%; }
QPushButton[serviceChip]:hover { background: %chipHover%; }
QPushButton[serviceChip]:checked { background: %primary%; color: %onPrimary%; border: 1px solid %primary%; }
QPushButton#serviceCard { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; padding: 0; text-align: left; }
QPushButton#serviceCard:hover { background: %chipHover%; }
QPushButton#serviceCard QLabel { background: transparent; border: none; }
QPushButton#serviceCard QLabel[serviceTag] { border-radius: %radius.small%; padding: %space.hairline% %space.small%; }
QPushButton#serviceCard QLabel[serviceTile] { border-radius: %radius.compact%; }
QToolButton#serviceMenuButton { border: none; border-radius: %radius.card%; padding: %space.tiny%; background: transparent; }
QToolButton#serviceMenuButton:hover { background: %chipHover%; }
QWidget#servicesFooter { background: %card%; border-top: 1px solid %divider%; }
QWidget#servicesFooter QLabel { background: transparent; }
QToolButton#previousPage, QToolButton#nextPage { border: none; border-radius: %radius.card%; padding: %space.tiny%; background: transparent; }
QToolButton#previousPage:hover, QToolButton#nextPage:hover { background: %chipHover%; }
QPushButton#addServiceFab { background: %primary%; color: %onPrimary%; border: none; border-radius: %radius.card%; padding: %space.medium% %space.large%; font-weight: bold; }
QPushButton#addServiceFab:hover { background: %primaryHover%; }

/* the service sheet */
QFrame#serviceSheet { background: %card%; border-top-left-radius: %radius.xlarge%; border-top-right-radius: %radius.xlarge%; }
QFrame#serviceSheet QLabel { background: transparent; }
QFrame#serviceSheetHandle { background: %handle%; border-radius: %radius.hairline%; }
QPushButton[typeTile] { background: %inputFill%; color: %onSurface%; border: 1px solid %inputOutline%; border-radius: %radius.button%; padding: %space.compact% %space.medium%; }
QPushButton[typeTile]:checked { background: %primaryWash%; color: %primary%; border: 2px solid %primary%; }
QPushButton#deleteServiceButton { background: transparent; color: %error%; border: 1px solid %error%; border-radius: %radius.button%; padding: %space.medium% %space.regular%; font-weight: bold; }
QPushButton#deleteServiceButton:hover { background: %errorWash%; }
QToolButton#closeSheetButton { border: none; border-radius: %radius.card%; padding: %space.tiny%; background: transparent; }
QToolButton#closeSheetButton:hover { background: %chipHover%; }
)");
    // Appended after the fixed rules. The attribute selectors also make these rules more specific
    // than the card's transparent-label rule, so the tag and tile fills win.
    sheet += accentRules(dark);
    // This primaryWash is the primary colour at alpha 0.25 on dark and 0.12 on light. It fills the
    // checked type tile and the most-availed count.
    QColor primaryWash = QColor::fromRgba(colors::primary);
    primaryWash.setAlphaF(dark ? 0.25 : 0.12);
    // errorWash is the same in both themes: red at alpha 0.08, shown behind the delete button on
    // hover.
    QColor errorWash = QColor::fromRgba(colors::red);
    errorWash.setAlphaF(0.08);
    // primaryHover is primary darkened by factor 110 in both themes. chipHover and handle switch
    // between two fixed palette entries by theme.
    return fillColors(sheet, dark,
                      {
                          {QStringLiteral("primaryWash"), primaryWash},
                          {QStringLiteral("errorWash"), errorWash},
                          {QStringLiteral("primaryHover"), QColor::fromRgba(colors::primary).darker(110)},
                          {QStringLiteral("chipHover"), dark ? QColor::fromRgba(colors::inputFillDark)
                                                             : QColor::fromRgba(colors::grey100)},
                          {QStringLiteral("handle"), dark ? QColor::fromRgba(colors::grey700)
                                                          : QColor::fromRgba(colors::grey300)},
                      });
}

} // namespace qv::ui::services_style
