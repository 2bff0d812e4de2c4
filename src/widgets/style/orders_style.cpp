/*
 * Builds the style sheet of the order list, its cards, action sheet, dialogs and search for one
 * theme. ordersStyleSheet first fills a raw rule string's %name% placeholders through fillColors.
 * It then appends accent rules for the claim badge and status chip: one set for each order status,
 * coloured by orderStatusColor, and one set for the "owing" accent in orange. A widget picks its
 * accent only by setting its accent property, and optionally dimmed, to a matching string.
 */
#include "widgets/style/orders_style.h"

#include "widgets/style/theme.h"
#include "core/constants/enums.h"
#include "widgets/style/palette.h"

#include <QList>
#include <QPair>

namespace qv::ui::orders_style {

namespace {

// The claim badge and the status chip in one accent: the colour on a wash
// of itself (15 %, 10 % when the order is done with), the text at half
// strength then.
QString accentRules(const QString &accent, const QColor &color)
{
    // All four strengths come from one colour. full is the colour as given; the others keep its
    // RGB and replace its alpha with 0.5, 0.15 or 0.10, so any alpha the input already had is
    // discarded.
    const QString full = cssColor(color);
    const QString half = cssColor(colors::withAlpha(color.rgba(), 0.5));
    const QString wash = cssColor(colors::withAlpha(color.rgba(), 0.15));
    const QString faint = cssColor(colors::withAlpha(color.rgba(), 0.10));
    QString rules;
    // Each accent yields four rules, two per label name. For accent "owing", the loop writes
    // QLabel#orderClaimBadge[accent="owing"] with full text on the 15 % wash, then the same
    // selector plus [dimmed="true"] with half text on the 10 % tint. That extra attribute makes
    // the dimmed rule more specific, so it wins when both match.
    for (const char *name : {"orderClaimBadge", "orderStatusChip"}) {
        const QString sel = QStringLiteral("QLabel#%1[accent=\"%2\"]").arg(QString::fromLatin1(name), accent);
        rules += QStringLiteral("%1 { color: %2; background: %3; }\n").arg(sel, full, wash);
        rules += QStringLiteral("%1[dimmed=\"true\"] { color: %2; background: %3; }\n").arg(sel, half, faint);
    }
    return rules;
}

} // namespace

// dark selects ThemeColors and is passed on to fillColors. The accent rules appended at the end
// are built without it.
QString ordersStyleSheet(bool dark)
{
    const ThemeColors theme = Theme::colors(dark);
    // A card body's look is switched by its cardState property. The owing and selected hover rules
    // restate their own border colour. Without them, the generic :hover rule, which has equal
    // specificity to the cardState rules and comes later, would paint primary40 over the orange or
    // primary border. ::tear is zeroed so no separator image shows at a scrolled edge.
    QString sheet = QStringLiteral(R"(
/* order list */
QWidget#orderListScreen, QWidget#orderSearch { background: %surface%; }
QWidget#orderCards, QWidget#orderSearchResults { background: transparent; }
QTabBar#orderTabs { background: %appBar%; }
QTabBar#orderTabs::tab { color: %onAppBarSoft%; background: transparent; padding: %space.compact% %space.regular%; border: none;
    border-bottom: 3px solid transparent; font-weight: 600; }
QTabBar#orderTabs::tab:selected { color: %onAppBar%; border-bottom: 3px solid %onAppBar%; }
QTabBar#orderTabs QToolButton { background: %appBar%; border: none; }
/* the scroll arrows in the bar's text colour (white in both themes) */
QTabBar#orderTabs QToolButton::left-arrow { image: url(:/icons/chevron_left_on_bar.svg); width: 24px; height: 24px; }
QTabBar#orderTabs QToolButton::right-arrow { image: url(:/icons/chevron_right_on_bar.svg); width: 24px; height: 24px; }
QTabBar#orderTabs QToolButton::left-arrow:disabled { image: url(:/icons/chevron_left_on_bar_off.svg); }
QTabBar#orderTabs QToolButton::right-arrow:disabled { image: url(:/icons/chevron_right_on_bar_off.svg); }
QTabBar#orderTabs::scroller { width: 56px; }
QTabBar#orderTabs::tear { image: none; width: 0; border: none; }
QWidget#orderListFooter { background: %card%; border-top: 1px solid %divider%; }
QWidget#orderListFooter QToolButton { background: transparent; border: none; padding: %space.tiny%; }
QWidget#orderListFooter QToolButton:disabled { background: transparent; }
QPushButton#orderListFab { background: %primary%; color: %white%; border: none; border-radius: %radius.card%;
    padding: %space.mediumLarge% %space.large%; font-weight: 600; }
QToolButton#orderListNewOrderAction { color: %onAppBar%; font-weight: 600; }
QToolButton#orderSortButton::menu-indicator { image: none; width: 0; }

/* order cards */
QFrame#orderCard { background: transparent; border: none; }
QFrame#orderCard[swiping="true"] { background: %green%; border-radius: %radius.card%; }
QFrame#orderCardBody { background: %card%; border: 1px solid %divider40%; border-radius: %radius.card%; }
QFrame#orderCardBody[compact="true"] { border-radius: %radius.button%; }
QFrame#orderCardBody[cardState="finished"] { background: %finished%; }
QFrame#orderCardBody[cardState="owing"] { background: %orangeWash%; border: 2px solid %orange%; }
QFrame#orderCardBody[cardState="selected"] { background: %primaryWash%; border: 2px solid %primary%; }
QFrame#orderCardBody:hover { border-color: %primary40%; }
QFrame#orderCardBody[cardState="owing"]:hover { border-color: %orange%; }
QFrame#orderCardBody[cardState="selected"]:hover { border-color: %primary%; }
QLabel#orderClaimBadge { border-radius: %radius.button%; padding: 0; }
QLabel#orderStatusChip { border-radius: %radius.chip%; padding: 3px %space.small%; }
QLabel#orderSelectionMark, QLabel#orderSwipeMark { background: transparent; }
QLabel#orderTypeLine[dimmed="true"] { color: %disabled%; }
QFrame#groupedOrderCard { background: %card%; border: 1.5px solid %primary20%; border-radius: %radius.card%; }
QFrame#groupedOrderCard QLabel { background: transparent; }
QFrame#groupDivider { background: %divider%; border: none; }

/* actions sheet and dialogs */
QFrame#orderActionSheet { background: %card%; border-top-left-radius: %radius.large%; border-top-right-radius: %radius.large%; }
QPushButton#orderActionEntry { background: transparent; border: none; text-align: left; padding: 0;
    min-height: 50px; max-height: 50px; border-radius: 0; }
QPushButton#orderActionEntry[twoLines="true"] { min-height: 68px; max-height: 68px; }
QPushButton#orderActionEntry:hover { background: %hover%; }
QPushButton#orderActionEntry[tone="danger"] QLabel#orderActionTitle { color: %redAccent%; }
QFrame#orderDialog QLabel { background: transparent; }
QLabel#orderDialogTitle[tone="destructive"] { color: %redAccent%; }
QFrame#orderSheetDivider { background: %divider%; border: none; margin: %space.xsmall% 0; }
QPushButton#orderDialogNo { background: transparent; color: %primary%; border: none; padding: %space.small% %space.mediumLarge%; font-weight: 600; }
QPushButton#orderDialogConfirm { color: %white%; border: none; border-radius: %radius.compact%; padding: %space.small% %space.regular%; font-weight: 600; }
QPushButton#orderDialogConfirm[tone="warning"] { background: %orange%; }
QPushButton#orderDialogConfirm[tone="danger"] { background: %redAccent%; }

/* order search */
QFrame#orderSearchBar { background: %surface%; border-bottom: 1px solid %divider%; }
QFrame#orderSearchBar QToolButton { background: transparent; border: none; }
QLineEdit#orderSearchField { background: transparent; border: none; color: %onSurface%; }
QLabel#orderSearchNone { color: %hint%; font-size: %fontSize.bodyLarge%; }
)");
    // finished differs by theme: white at 5 % in dark and grey300 at 45 % in light. hover, used on
    // the action-sheet entries, is a lighter primary tint (8 %) than primaryWash (10 %). Here
    // primary20 is the fraction 0.20.
    sheet = fillColors(sheet, dark,
                       {
                           {QStringLiteral("onAppBarSoft"), colors::withAlpha(theme.onAppBar.rgba(), 0.7)},
                           {QStringLiteral("disabled"), colors::withAlpha(theme.onSurface.rgba(), 0.38)},
                           {QStringLiteral("finished"), dark ? colors::withAlpha(colors::white, 0.05) : colors::withAlpha(colors::grey300, 0.45)},
                           {QStringLiteral("divider40"), colors::withAlpha(theme.divider.rgba(), 0.4)},
                           {QStringLiteral("hover"), colors::withAlpha(theme.primary.rgba(), 0.08)},
                           {QStringLiteral("primaryWash"), colors::withAlpha(theme.primary.rgba(), 0.10)},
                           {QStringLiteral("primary40"), colors::withAlpha(theme.primary.rgba(), 0.40)},
                           {QStringLiteral("primary20"), colors::withAlpha(theme.primary.rgba(), 0.20)},
                           {QStringLiteral("orangeWash"), colors::withAlpha(colors::orange, 0.05)},
                       });
    // These rules are appended after fillColors has run, so any placeholder in them would stay
    // unfilled; that is why accentRules writes literal colours. Each status's accent value is its
    // enumName text, so a label must carry exactly that text to get the colour.
    for (OrderStatus status : enumValues<OrderStatus>())
        sheet += accentRules(enumName(status), orderStatusColor(status));
    // The owing accent comes last and uses the same orange swatch that borders an owing card body.
    sheet += accentRules(QStringLiteral("owing"), QColor::fromRgba(colors::orange));
    return sheet;
}

} // namespace qv::ui::orders_style
