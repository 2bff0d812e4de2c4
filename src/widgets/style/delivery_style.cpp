/*
 * Builds the Qt stylesheet for the delivery board and the unpaid orders list for one theme. The
 * raw template names colours, spacing and radii as %token% placeholders, and fillColors replaces
 * them, given the theme flag and a list of extra colours built here. The list covers the tab text,
 * hover, card-hover and disabled shades. Tokens it leaves out, such as %card%, %green% or
 * %space.medium%, are left for fillColors to resolve.
 */
#include "widgets/style/delivery_style.h"

#include "widgets/style/theme.h"
#include "widgets/style/palette.h"

#include <QList>
#include <QPair>

namespace qv::ui::delivery_style {

QString deliveryStyleSheet(bool dark)
{
    // The :disabled rule comes after the deliver rule with equal specificity (id plus one
    // attribute or pseudo-class), so a disabled deliver button shows the disabled fill, not green.
    // Selectors like [roundAction="green"] and [deliveryAction="deliver"] are matched when Qt
    // polishes the widget, so code that changes those properties later must re-polish the button.
    QString sheet = QStringLiteral(R"(
/* delivery board */
QWidget#deliveryTabStrip, QTabBar#deliveryTabs { background: %appBar%; }
QTabBar#deliveryTabs::tab { color: %tabText%; padding: %space.medium% 18px; font-weight: bold; }
QTabBar#deliveryTabs::tab:selected { color: white; border-bottom: 3px solid white; }
QFrame#deliveryCard { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; }
QFrame#deliveryCard QLabel { background: transparent; border: none; }
QFrame#deliveryDivider { background: %divider%; border: none; }
QToolButton[roundAction] { border-radius: 22px; min-width: 32px; min-height: 32px; max-width: 32px; max-height: 32px; padding: %space.xsmall%; }
QToolButton[roundAction="green"] { background: %green%; }
QToolButton[roundAction="green"]:hover { background: %greenHover%; }
QToolButton[roundAction="blue"] { background: %blue%; }
QToolButton[roundAction="blue"]:hover { background: %blueHover%; }
QPushButton#statusButton { padding: %space.compact% %space.mediumLarge%; border-radius: %radius.button%; }
QPushButton#statusButton[deliveryAction="deliver"] { background: %green%; }
QPushButton#statusButton[deliveryAction="deliver"]:hover { background: %greenHover%; }
QPushButton#statusButton:disabled { background: %disabledFill%; color: %disabledText%; }

/* unpaid orders */
QPushButton#unpaidEntry { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; padding: 0; }
QPushButton#unpaidEntry:hover { background: %cardHover%; }
QPushButton#unpaidEntry QLabel { background: transparent; border: none; }
QToolButton#smsButton { border-radius: 22px; padding: %space.compact%; }
)");
    // darker(110) divides the HSV value by 1.1, so a value of 220 drops to 200. The disabled
    // shades use alpha 31 and 97 of 255 (about 12% and 38%), in white for dark and black for
    // light.
    sheet = fillColors(sheet, dark,
                       {
                           {QStringLiteral("tabText"), colors::withAlpha(colors::white, 0.70)},
                           {QStringLiteral("cardHover"), dark ? QColor::fromRgba(colors::inputFillDark) : QColor::fromRgba(colors::grey50)},
                           {QStringLiteral("greenHover"), QColor::fromRgba(colors::green).darker(110)},
                           {QStringLiteral("blueHover"), QColor::fromRgba(colors::blue).darker(110)},
                           {QStringLiteral("disabledFill"), dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 31)},
                           {QStringLiteral("disabledText"), dark ? QColor(255, 255, 255, 97) : QColor(0, 0, 0, 97)},
                       });
    return sheet;
}

} // namespace qv::ui::delivery_style
