/*
 * Builds the Qt style sheet of the new-order screen for the light or dark theme.
 * newOrderStyleSheet reads the theme's colours and writes the rules as one raw string whose
 * colours, radii and spacings are %name% placeholders. It hands that string to fillColors together
 * with a list of screen-specific colours and returns what comes back. Widgets get their rules
 * through object names (such as #weightField) and string-valued dynamic properties (such as
 * newOrderText or segment), so a name or property value must match the selector text exactly for
 * its rule to apply.
 */
#include "widgets/style/new_order_style.h"

#include "widgets/style/theme.h"
#include "widgets/style/palette.h"

#include <QList>
#include <QPair>

namespace qv::ui::new_order_style {

// dark chooses the theme: it selects the ThemeColors fetched below, and several entries in the
// list (shade, warning, handle) take different colours for each value.
QString newOrderStyleSheet(bool dark)
{
    // theme is read here only for its primary colour, which seeds the wash and outline tints
    // below. Other role names in the rules, such as %card% or %onSurface%, have no entry in that
    // list.
    const ThemeColors theme = Theme::colors(dark);
    // The segmented buttons start square (border-radius: 0); only the one whose segment is "first"
    // gets rounded left corners and the one marked "last" rounded right corners, so the middle
    // ones join flush. qproperty-nameColor and its siblings set properties of those names on the
    // suggestion list view when the style is applied. A property changed after the widget is
    // polished takes effect only once the style re-polishes that widget.
    QString sheet = QStringLiteral(R"(
/* new order */
QFrame[newOrderCard="true"] { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; }
QFrame[newOrderCard="true"][open="true"] { border: 1px solid %primary%; }
QFrame[newOrderCard="true"] QLabel { background: transparent; }
QFrame[newOrderCard="true"] QLabel#cardTitle { color: %onSurface%; }
QLabel[newOrderText="hint"] { color: %hint%; background: transparent; }
QLabel[newOrderText="primary"] { color: %primary%; background: transparent; }
QLabel[newOrderText="warning"] { color: %warning%; background: transparent; }
QToolButton[newOrderIconButton="true"] { border: none; border-radius: %radius.dialog%; padding: %space.hairline%; background: transparent; }
QToolButton[newOrderIconButton="true"]:hover { background: %primaryWash%; }
QToolButton[newOrderIconButton="true"][outlined="true"] { border: 1px solid %inputOutline%; border-radius: %radius.field%; }
QWidget[segmented="true"] QPushButton {
    background: %inputFill%; color: %onSurface%; border: 1px solid %inputOutline%;
    border-radius: 0; padding: 9px %space.xsmall%; min-height: 20px;
}
QWidget[segmented="true"] QPushButton:hover { background: %primaryWash%; }
QWidget[segmented="true"] QPushButton:checked { background: %primary%; color: white; border-color: %primary%; font-weight: bold; }
QWidget[segmented="true"] QPushButton[segment="first"] { border-top-left-radius: %radius.button%; border-bottom-left-radius: %radius.button%; }
QWidget[segmented="true"] QPushButton[segment="last"] { border-top-right-radius: %radius.button%; border-bottom-right-radius: %radius.button%; }
QFrame#customerSuggestions { background: %card%; border: 1px solid %divider%; border-radius: %radius.compact%; }
QListView#customerSuggestionList {
    background: transparent; border: none;
    qproperty-nameColor: %onSurface%; qproperty-phoneColor: %hint%; qproperty-hoverColor: %primaryWash%;
}
QFrame[newOrderServiceRow="plain"] { background: transparent; border-radius: %radius.chip%; }
QFrame[newOrderServiceRow="shaded"] { background: %shade%; border-radius: %radius.chip%; }
QFrame[newOrderServiceRow] QLabel { background: transparent; }
QLineEdit#weightField { padding: %space.xsmall% %space.compact%; border-radius: %radius.button%; }
QToolButton[weightStep="minus"] { background: %errorWash%; border: 1px solid %errorOutline%; border-radius: %radius.button%; }
QToolButton[weightStep="plus"] { background: %primaryWash%; border: 1px solid %primaryOutline%; border-radius: %radius.button%; }
QLineEdit#stepperField, QLineEdit#bagsField { padding: %space.xsmall% %space.tiny%; border-radius: %radius.compact%; }
QFrame[newOrderOutlined="true"] { background: %inputFill%; border: 1px solid %inputOutline%; border-radius: %radius.button%; }
QFrame[newOrderOutlined="true"] QLabel { background: transparent; }
QFrame#newOrderSummary { background: transparent; }
QFrame#newOrderSummaryCard { background: %card%; border: 1px solid %divider%; border-radius: %radius.large%; }
QFrame#newOrderSummaryCard QLabel { background: transparent; }
QWidget#newOrderSavingLayer { background: %scrim%; }
QFrame#newOrderSavingCard { background: %card%; border-radius: %radius.card%; }
QFrame#newOrderSavingCard QLabel { background: transparent; color: %onSurface%; }
QFrame#discountSection { background: transparent; border: 1px solid %divider%; border-radius: %radius.button%; }
QFrame#discountSection[open="true"] { border: 1px solid %orangeOutline%; }
QFrame#discountSection QLabel { background: transparent; }
QFrame#amountReceivedBox { background: %inputFill%; border: 1px solid %inputOutline%; border-radius: %radius.field%; }
QFrame#amountReceivedBox QLabel { background: transparent; color: %onSurface%; }
QFrame#amountReceivedBox QLineEdit { background: transparent; border: none; padding: %space.compact% %space.tiny%; }
QPushButton[quickAmount] { border-radius: %radius.compact%; padding: %space.small% %space.mediumLarge%; min-height: 18px; }
QPushButton[quickAmount="green"] { background: %green%; color: white; }
QPushButton[quickAmount="red"] { background: %redAccent%; color: white; }
QPushButton[quickAmount="plain"] { background: %primaryWash%; color: %primary%; border: 1px solid %primaryOutline%; }
QPushButton[quickAmount="plain"]:hover { background: %primaryOutline%; }
QWidget#newOrderScreen QFrame#changeBox { background: %greenWash%; border: 1px solid %greenOutline%; border-radius: %radius.button%; }
QWidget#newOrderScreen QFrame#changeBox QLabel { background: transparent; color: %onSurface%; }
QWidget#newOrderScreen QFrame#changeBox QLabel[newOrderText="warning"] { color: %warning%; }
QFrame#addOnsSheet { background: %card%; border-top-left-radius: %radius.xlarge%; border-top-right-radius: %radius.xlarge%; }
QFrame#addOnsSheet QLabel { background: transparent; }
QFrame#sheetHandle { background: %handle%; border-radius: %radius.hairline%; }
QFrame[newOrderPickerRow="plain"] { background: transparent; border: 1px solid %divider%; border-radius: %radius.button%; }
QFrame[newOrderPickerRow="chosen"] { background: %primaryWash%; border: 2px solid %primary%; border-radius: %radius.button%; }
QFrame#customAddOnDialog QLabel, QFrame#completionDialog QLabel, QFrame#walletQrDialog QLabel { background: transparent; }
QFrame#walletQrSquare { background: white; border-radius: %radius.button%; }
QLabel[walletQrText="true"] { color: %grey600%; }
/* the same button as the order detail's */
QPushButton#completeOrderButton { background: %green%; color: white; border: none; border-radius: %radius.button%; padding: %space.mediumLarge%; }
QPushButton#completeOrderButton:hover { background: %greenHover%; }
)");
    // Each pair maps a placeholder name in the rules to a colour. The tints keep the base RGB and
    // replace the alpha, so primaryWash is the primary at 10 % opacity and primaryOutline is at 30
    // %. greenHover uses QColor::darker(110), which divides the HSV value by 1.1: green 0xFF4CAF50
    // has value 175, which becomes about 159. In light, warning is orange darkened by 125, taking
    // its value from 255 to 204; dark keeps plain orange. scrim is black with alpha 102 of 255, or
    // 40 %.
    sheet = fillColors(sheet, dark,
                       {
                           {QStringLiteral("primaryWash"), colors::withAlpha(theme.primary.rgba(), 0.10)},
                           {QStringLiteral("primaryOutline"), colors::withAlpha(theme.primary.rgba(), 0.30)},
                           {QStringLiteral("shade"), dark ? QColor(255, 255, 255, 10) : QColor::fromRgba(colors::grey50)},
                           {QStringLiteral("errorWash"), colors::withAlpha(colors::red, 0.10)},
                           {QStringLiteral("errorOutline"), colors::withAlpha(colors::red, 0.30)},
                           {QStringLiteral("greenWash"), colors::withAlpha(colors::green, 0.12)},
                           {QStringLiteral("greenHover"), QColor::fromRgba(colors::green).darker(110)},
                           {QStringLiteral("greenOutline"), colors::withAlpha(colors::green, 0.35)},
                           {QStringLiteral("orangeOutline"), colors::withAlpha(colors::orange, 0.45)},
                           {QStringLiteral("warning"), dark ? QColor::fromRgba(colors::orange) : QColor::fromRgba(colors::orange).darker(125)},
                           {QStringLiteral("scrim"), QColor(0, 0, 0, 102)},
                           {QStringLiteral("handle"), dark ? QColor::fromRgba(colors::grey600) : QColor::fromRgba(colors::grey400)},
                       });
    // Nothing is cached. Each call rebuilds and refills the whole string, so a theme switch needs
    // a fresh call and the new sheet set again.
    return sheet;
}

} // namespace qv::ui::new_order_style
