/*
 * Builds the Qt stylesheet for the inventory screens for one theme. It covers the item list with
 * its tone buttons and tiles, the low-stock dialog, the item details, and the item, adjust-stock
 * and photo sheets. The template is const and filled in a single fillColors call. The colours
 * passed come from two helpers, washOf for translucent tone backgrounds and the line lambda for
 * their borders, plus a few one-off shades. Theme tokens such as %card%, %inputFill%, %error% or
 * %redAccent%, and the radius and space sizes, are left to fillColors.
 */
#include "widgets/style/inventory_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::inventory_style {

namespace {

// Gives a colour a theme-dependent translucency. The unnamed namespace keeps this helper private
// to this file.
QColor washOf(QRgb rgb, bool dark)
{
    QColor wash = QColor::fromRgba(rgb);
    // setAlphaF takes a fraction of 1: 0.22 gives about 56 of 255 and 0.10 about 26. The RGB
    // channels stay as given.
    wash.setAlphaF(dark ? 0.22 : 0.10);
    return wash;
}

} // namespace

QString inventoryStyleSheet(bool dark)
{
    // Tone buttons get their fill, border and figure colour only for the values "blue", "green"
    // and "redAccent". Any other tone value gets just the shared radius, padding and transparent
    // labels. A selected tile's red border comes from a rule that outranks the plain tile rule,
    // and :hover changes only the background, so a hovered selected tile keeps that border. tone
    // and selected are matched at polish time, so a widget must be re-polished after either
    // changes. photoBox pins min and max on both axes, fixing it at 118px square.
    const QString sheet = QStringLiteral(R"(
/* inventory list */
QPushButton[tone] { border-radius: %radius.button%; padding: 0; text-align: left; }
QPushButton[tone] QLabel { background: transparent; border: none; }
QPushButton[tone="blue"] { background: %blueWash%; border: 1px solid %blueLine%; }
QPushButton[tone="blue"] QLabel#figureValue { color: %blueText%; }
QPushButton[tone="green"] { background: %greenWash%; border: 1px solid %greenLine%; }
QPushButton[tone="green"] QLabel#figureValue { color: %greenText%; }
QPushButton[tone="redAccent"] { background: %redWash%; border: 1px solid %redLine%; }
QPushButton[tone="redAccent"] QLabel#figureValue { color: %redAccent%; }
QLineEdit#inventorySearch { background: %inputFill%; border: 1px solid %inputOutline%; border-radius: %radius.button%; padding: %space.small% %space.compact%; color: %onSurface%; }
QLineEdit#inventorySearch:focus { border: 1px solid %primary%; }
QToolButton#inventorySortButton { border: 1px solid %inputOutline%; border-radius: %radius.button%; padding: %space.small%; background: %inputFill%; }
QToolButton#inventorySortButton::menu-indicator { image: none; }
QPushButton#inventoryTile { background: %card%; border: 1px solid %tileLine%; border-radius: %radius.button%; padding: 0; text-align: left; }
QPushButton#inventoryTile[selected="true"] { border: 1.5px solid %redAccent%; }
QPushButton#inventoryTile:hover { background: %cardHover%; }
QPushButton#inventoryTile QLabel { background: transparent; border: none; }
QPushButton#inventoryTile QLabel#lowBadge { background: %red%; color: white; border-radius: %radius.tiny%; padding: 1px %space.xsmall%; }
QLabel#itemPicture { background: %pictureFill%; border-radius: %radius.compact%; }
QLabel#emptyInventoryBadge { background: %tealWash%; border-radius: 60px; }
QPushButton#addProductFab { background: %primary%; color: white; border: none; border-radius: %radius.card%; padding: %space.medium% %space.large%; font-weight: bold; }
QPushButton#addProductFab:hover { background: %primaryHover%; }

/* low stock dialog */
QPushButton#lowStockRow { background: transparent; border: none; text-align: left; }
QPushButton#lowStockRow QLabel { background: transparent; }
QPushButton#lowStockRow QLabel#lowStockLeft { color: %darkRed%; }
QFrame#lowStockDivider { background: %divider%; border: none; }

/* item details */
QFrame#itemHeaderCard { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; }
QFrame#itemHeaderCard QLabel { background: transparent; }
QFrame#infoBox { background: %inputFill%; border-radius: %radius.compact%; }
QPushButton#restockButton { background: %primary%; color: white; border: none; border-radius: %radius.compact%; padding: %space.compact%; }
QPushButton#deductButton { background: %error%; color: white; border: none; border-radius: %radius.compact%; padding: %space.compact%; }
QPushButton#restockButton:hover { background: %primaryHover%; }
QFrame#movementRow { background: %card%; border: 1px solid %tileLine%; border-radius: %radius.button%; }
QFrame#movementRow QLabel { background: transparent; }

/* sheets */
QFrame#inventoryItemSheet, QFrame#adjustStockSheet, QFrame#photoMenu { background: %card%; border-top-left-radius: %radius.large%; border-top-right-radius: %radius.large%; }
QFrame#inventoryItemSheet QLabel, QFrame#adjustStockSheet QLabel, QFrame#photoMenu QLabel { background: transparent; }
QFrame#sheetHandle { background: %handle%; border-radius: %radius.hairline%; }
QToolButton#closeSheetButton, QToolButton#amountMinus, QToolButton#amountPlus { border: none; border-radius: %radius.card%; padding: %space.tiny%; background: transparent; }
QToolButton#closeSheetButton:hover, QToolButton#amountMinus:hover, QToolButton#amountPlus:hover { background: %cardHover%; }
QLabel#currentStockBox { border: 1px solid %divider%; border-radius: %radius.compact%; padding: %space.compact%; }
QPushButton#amountText { border: none; background: transparent; color: %onSurface%; }
QLineEdit#amountField { background: %inputFill%; border: 1px solid %primary%; border-radius: %radius.compact%; color: %onSurface%; }
QPushButton#photoBox { background: %inputFill%; border: 1px solid %inputOutline%; border-radius: %radius.button%; padding: 0;
    min-width: 118px; max-width: 118px; min-height: 118px; max-height: 118px; }
QPushButton#photoBox QLabel { background: transparent; }
QPushButton#photoBox QLabel#photoEditBadge { background: %primary%; border-radius: %radius.field%; }
QPushButton#chooseFromGallery, QPushButton#takePhoto, QPushButton#removePhoto { background: transparent; border: none; border-radius: %radius.compact%; text-align: left; }
QPushButton#chooseFromGallery:hover, QPushButton#takePhoto:hover, QPushButton#removePhoto:hover { background: %cardHover%; }
QPushButton#chooseFromGallery QLabel, QPushButton#takePhoto QLabel, QPushButton#removePhoto QLabel { background: transparent; }
)");
    // Tile and movement-row outlines are grey700 in dark and grey300 in light, at alpha 0.4 (about
    // 102 of 255).
    QColor tileLine = QColor::fromRgba(dark ? colors::grey700 : colors::grey300);
    tileLine.setAlphaF(0.4);
    // The item picture backdrop is teal at 0.2 in dark (about 51 of 255) and 0.1 in light (about
    // 26).
    QColor pictureFill = QColor::fromRgba(colors::teal);
    pictureFill.setAlphaF(dark ? 0.2 : 0.1);
    // Returns the given colour at alpha 0.35 (about 89 of 255) in both themes. It is used for the
    // tone buttons' borders.
    auto line = [](QRgb rgb) {
        QColor c = QColor::fromRgba(rgb);
        c.setAlphaF(0.35);
        return c;
    };
    // Figure text is lightened in dark (blue by 40%, green by 30%). In light, it is darkened by
    // dividing the HSV value by 1.1 for blue or 1.15 for green, so a value of 230 becomes about
    // 209 or 200. primaryHover here darkens colors::primary by 1.1 rather than lightening seed.
    // darkRed colours the lowStockLeft label: redAccent100 in dark, and redAccent with its value
    // divided by 1.4 in light.
    return fillColors(sheet, dark,
                      {
                          {QStringLiteral("blueWash"), washOf(colors::blue, dark)},
                          {QStringLiteral("greenWash"), washOf(colors::green, dark)},
                          {QStringLiteral("redWash"), washOf(colors::redAccent, dark)},
                          {QStringLiteral("tealWash"), washOf(colors::teal, dark)},
                          {QStringLiteral("blueLine"), line(colors::blue)},
                          {QStringLiteral("greenLine"), line(colors::green)},
                          {QStringLiteral("redLine"), line(colors::redAccent)},
                          {QStringLiteral("blueText"), dark ? QColor::fromRgba(colors::blue).lighter(140)
                                                            : QColor::fromRgba(colors::blue).darker(110)},
                          {QStringLiteral("greenText"), dark ? QColor::fromRgba(colors::green).lighter(130)
                                                             : QColor::fromRgba(colors::green).darker(115)},
                          {QStringLiteral("darkRed"), dark ? QColor::fromRgba(colors::redAccent100)
                                                           : QColor::fromRgba(colors::redAccent).darker(140)},
                          {QStringLiteral("tileLine"), tileLine},
                          {QStringLiteral("pictureFill"), pictureFill},
                          {QStringLiteral("primaryHover"), QColor::fromRgba(colors::primary).darker(110)},
                          {QStringLiteral("cardHover"), dark ? QColor::fromRgba(colors::inputFillDark)
                                                             : QColor::fromRgba(colors::grey100)},
                          {QStringLiteral("handle"), dark ? QColor::fromRgba(colors::grey700)
                                                          : QColor::fromRgba(colors::grey300)},
                      });
}

} // namespace qv::ui::inventory_style
