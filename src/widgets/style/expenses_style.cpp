/*
 * Builds the Qt stylesheet for the expenses screen for one theme: the expense list with its swipe
 * rows, the options sheet, and the add sheet with its saving layer. The %token% template goes
 * through fillColors together with colours computed here. These cover the tab text, the red and
 * grey washes, a faint row divider, and the hover, sheet-handle, field-fill and scrim shades.
 * Theme names such as %surface% and %primary%, and the %radius.*% and %space.*% sizes, are left to
 * fillColors.
 */
#include "widgets/style/expenses_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::expenses_style {

QString expensesStyleSheet(bool dark)
{
    // Both the swiping and the voided rules key on dynamic properties. Qt matches those when it
    // polishes the widget, so the row or icon tile must be re-polished after the property changes,
    // or the red wash will not appear or clear. expenseSavingLayer repeats the sheet's xlarge top
    // radii so the scrim's corners line up with expenseSheet. The options entries take a fixed
    // 68px minimum height.
    QString sheet = QStringLiteral(R"(
/* expense list */
QWidget#expenseTabStrip, QTabBar#expenseTabs { background: %appBar%; }
QTabBar#expenseTabs::tab { color: %tabText%; padding: %space.medium% 18px; font-weight: bold; border: none; }
QTabBar#expenseTabs::tab:selected { color: white; border-bottom: 3px solid white; }
QFrame#expenseTotalHeader { background: transparent; border-bottom: 1px solid %divider%; }
QFrame#expenseTotalHeader QLabel { background: transparent; }
QFrame#expenseRow { background: transparent; border: none; }
QFrame#expenseRow[swiping="true"] { background: %redWash%; }
QFrame#expenseRowBody { background: %surface%; border: none; border-bottom: 1px solid %divider40%; }
QFrame#expenseRowBody QLabel { background: transparent; }
QLabel#expenseIconTile { background: %redWash%; border-radius: %radius.compact%; }
QLabel#expenseIconTile[voided="true"] { background: %greyWash%; }
QLabel#expenseSwipeMark { background: transparent; }
QPushButton#addExpenseFab { background: %primary%; border: none; border-radius: %radius.card%; }
QPushButton#addExpenseFab:hover { background: %primaryHover%; }
QPushButton#addNewExpenseButton { background: %primary%; color: white; border: none; border-radius: %radius.button%; padding: %space.compact% %space.large%; }
QPushButton#addNewExpenseButton:hover { background: %primaryHover%; }

/* options sheet */
QFrame#expenseActionSheet { background: %card%; border-top-left-radius: %radius.large%; border-top-right-radius: %radius.large%; }
QFrame#expenseActionSheet QLabel { background: transparent; }
QFrame#expenseActionSheet QPushButton[actionEntry="true"] { background: transparent; border: none; text-align: left; padding: 0; min-height: 68px; }
QFrame#expenseActionSheet QPushButton[actionEntry="true"]:hover { background: %hover%; }

/* add sheet */
QFrame#expenseSheet { background: %card%; border-top-left-radius: %radius.xlarge%; border-top-right-radius: %radius.xlarge%; }
QFrame#expenseSheet QLabel { background: transparent; }
QFrame#expenseSheetHandle { background: %handle%; border-radius: %radius.hairline%; }
QPushButton#expenseDateBox { background: %fieldFill%; color: %onSurface%; border: 1px solid %divider%; border-radius: %radius.field%; padding: %space.medium% %space.mediumLarge%; text-align: left; }
QPushButton#expenseDateBox:hover { border-color: %primary%; }
QFrame#expenseSavingLayer { background: %scrim%; border-top-left-radius: %radius.xlarge%; border-top-right-radius: %radius.xlarge%; }
)");
    // Fixed-alpha shades state their weight directly out of 255: divider40 is white at 28 in dark
    // and black at 20 in light, hover is 14 and 10, handle is 60 and 40. The scrim is black at 110
    // (about 43%) in both themes. redWash uses the fraction 0.22 in dark and 0.10 in light, while
    // greyWash uses 0.15 in both.
    return fillColors(sheet, dark,
                      {
                          {QStringLiteral("tabText"), colors::withAlpha(colors::white, 0.70)},
                          {QStringLiteral("redWash"), colors::withAlpha(colors::redAccent, dark ? 0.22 : 0.10)},
                          {QStringLiteral("greyWash"), colors::withAlpha(colors::grey, 0.15)},
                          {QStringLiteral("divider40"), dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 20)},
                          {QStringLiteral("primaryHover"), QColor::fromRgba(colors::seed).lighter(108)},
                          {QStringLiteral("hover"), dark ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 10)},
                          {QStringLiteral("handle"), dark ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 40)},
                          {QStringLiteral("fieldFill"),
                           dark ? QColor::fromRgba(colors::inputFillDark) : QColor::fromRgba(colors::grey50)},
                          {QStringLiteral("scrim"), QColor(0, 0, 0, 110)},
                      });
}

} // namespace qv::ui::expenses_style
