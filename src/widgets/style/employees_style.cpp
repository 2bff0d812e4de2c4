/*
 * Builds the Qt stylesheet for the staff screens for one theme: the employee list, the add and
 * hours sheets and the manage dialogs. A single template marks colours and sizes as %token%
 * placeholders, and fillColors fills them from the theme flag and a list of washes, hovers and tag
 * colours computed here. Names the list leaves out, such as %card%, %primary% or %radius.card%,
 * are left to fillColors. Each screen sets the sheet on its own root, so object names like
 * employeeCard and property values like manageable, owner or danger decide which rules apply to
 * each widget.
 */
#include "widgets/style/employees_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::employees_style {

QString employeesStyleSheet(bool dark)
{
    // The avatar rules are repeated with a QPushButton#employeeCard prefix. The plain
    // QLabel#employeeAvatar selector has one id, which is weaker than the card's generic
    // "QPushButton#employeeCard QLabel" rule that clears label backgrounds, so without the prefix
    // an avatar inside a card would lose its fill. The same prefix on roleTag, branchTag and
    // activeBadge lets their fills win over that rule. Rules on dynamic properties (manageable,
    // owner, unassigned, danger) are matched at polish time, so a widget whose property flips at
    // run time must be re-polished. On a checked chip, the later :hover rule only sets the border
    // again to the same primary colour.
    QString sheet = QStringLiteral(R"(
/* employee list */
QWidget#employeeChipStrip { background: %surface%; }
QPushButton#employeeChip { background: %card%; color: %onSurface%; border: 1px solid %divider%; border-radius: %radius.card%; padding: 5px %space.medium%; }
QPushButton#employeeChip:checked { background: %primaryWash%; color: %primary%; border: 1px solid %primary%; }
QPushButton#employeeChip:hover { border: 1px solid %primary%; }
QPushButton#employeeCard { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; padding: 0; text-align: left; }
QPushButton#employeeCard[manageable="true"]:hover { background: %cardHover%; }
QPushButton#employeeCard QLabel { background: transparent; border: none; }
QLabel#employeeAvatar, QPushButton#employeeCard QLabel#employeeAvatar { background: %avatarFill%; color: %primary%; border-radius: 22px; }
QLabel#employeeAvatar[owner="true"], QPushButton#employeeCard QLabel#employeeAvatar[owner="true"] { background: %amber%; color: white; }
QPushButton#employeeCard QLabel#roleTag { background: %blueWash%; color: %blueText%; border-radius: %radius.small%; padding: 1px %space.small%; }
QPushButton#employeeCard QLabel#branchTag { background: %purpleWash%; color: %purpleText%; border-radius: %radius.small%; padding: 1px %space.small%; }
QPushButton#employeeCard QLabel#branchTag[unassigned="true"] { background: %greyWash%; color: %grey600%; }
QPushButton#employeeCard QLabel#activeBadge { background: %greenWash%; color: %green%; border-radius: %radius.chip%; padding: %space.hairline% %space.small%; font-weight: bold; }
QToolButton#viewHoursButton { border: none; border-radius: %radius.dialog%; padding: %space.xsmall%; }
QToolButton#viewHoursButton:hover { background: %primaryWash%; }
QToolButton#employeeSortButton { border: none; border-radius: %radius.card%; padding: %space.tiny%; }
QToolButton#employeeSortButton::menu-indicator { image: none; }
QPushButton#addEmployeeFab { background: %primary%; color: white; border: none; border-radius: %radius.card%; padding: %space.medium% %space.large%; font-weight: bold; }
QPushButton#addEmployeeFab:hover { background: %primaryHover%; }

/* sheets */
QFrame#employeeAddSheet, QFrame#employeeHoursSheet { background: %card%; border-top-left-radius: %radius.large%; border-top-right-radius: %radius.large%; }
QFrame#employeeAddSheet QLabel, QFrame#employeeHoursSheet QLabel { background: transparent; }
QScrollArea#addSheetScroll, QWidget#addSheetForm { background: transparent; }
QFrame#employeeSheetDivider { background: %divider%; border: none; }
QFrame#hoursTotalBox { background: %primaryWash%; border: 1px solid %primary%; border-radius: %radius.button%; }
QFrame#hoursShiftCard { background: %card%; border: 1px solid %divider%; border-radius: %radius.button%; }
QFrame#hoursShiftCard QLabel { background: transparent; }
QFrame#hoursLengthBox { background: %primaryWash%; border-radius: %radius.compact%; }
QTabBar#hoursTabs::tab { background: transparent; color: %hint%; padding: %space.small% %space.mediumLarge%; border: none; border-bottom: 2px solid transparent; }
QTabBar#hoursTabs::tab:selected { color: %primary%; border-bottom: 2px solid %primary%; font-weight: bold; }
QScrollArea#hoursList, QScrollArea#hoursList > QWidget > QWidget { background: transparent; }

/* manage dialogs */
QPushButton#manageEntry { background: transparent; color: %onSurface%; border: none; border-radius: %radius.compact%; padding: %space.compact% %space.medium%; text-align: left; }
QPushButton#manageEntry:hover { background: %greyWash%; }
QPushButton#manageEntry[danger="true"] { color: %red%; }
QPushButton#branchEntry { background: transparent; color: %onSurface%; border: none; border-radius: %radius.compact%; padding: %space.compact% %space.medium%; text-align: left; }
QPushButton#branchEntry:hover { background: %greyWash%; }
QPushButton#branchEntry:checked { color: %primary%; font-weight: bold; }
)");
    // Dark washes use larger alpha fractions than light ones: avatarFill is 0.25 against 0.12,
    // blueWash 0.22 against 0.10, purpleWash 0.25 against 0.10 and greenWash 0.22 against 0.12.
    // primaryWash and greyWash keep one fraction in both themes, and amber is one fixed opaque
    // colour. primaryHover multiplies seed's HSV value by 1.08, so 200 becomes 216. The tag texts
    // switch to the lighter blue200 and a fixed light purple in dark.
    return fillColors(sheet, dark,
                      {
                          {QStringLiteral("cardHover"),
                           dark ? QColor::fromRgba(colors::inputFillDark) : QColor::fromRgba(colors::grey50)},
                          {QStringLiteral("avatarFill"), colors::withAlpha(colors::seed, dark ? 0.25 : 0.12)},
                          {QStringLiteral("amber"), QColor(0xFF, 0xB3, 0x00)},
                          {QStringLiteral("primaryWash"), colors::withAlpha(colors::seed, 0.10)},
                          {QStringLiteral("primaryHover"), QColor::fromRgba(colors::seed).lighter(108)},
                          {QStringLiteral("blueWash"), colors::withAlpha(colors::blue, dark ? 0.22 : 0.10)},
                          {QStringLiteral("blueText"), dark ? QColor::fromRgba(colors::blue200) : QColor::fromRgba(colors::blue700)},
                          {QStringLiteral("purpleWash"), colors::withAlpha(colors::purple, dark ? 0.25 : 0.10)},
                          {QStringLiteral("purpleText"), dark ? QColor(0xCE, 0x93, 0xD8) : QColor::fromRgba(colors::purple)},
                          {QStringLiteral("greenWash"), colors::withAlpha(colors::green, dark ? 0.22 : 0.12)},
                          {QStringLiteral("greyWash"), colors::withAlpha(colors::grey, 0.12)},
                      });
}

} // namespace qv::ui::employees_style
