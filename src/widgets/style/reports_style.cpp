/*
 * Builds the reports screen's Qt style sheet for one theme. A fixed rule text with %name% tokens
 * goes through fillColors, which turns size tokens into pixels and colour tokens into CSS colours.
 * The call below supplies the tokens that are special to this screen. The rest (card, divider,
 * red, reportsStart and the like) are theme roles or swatches that fillColors fills itself. The
 * result reaches widgets through screenSheet in theme.cpp, which caches it for each combination of
 * screen styles and theme.
 */
#include "widgets/style/reports_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::reports_style {

// dark picks the dark variant of every theme-dependent token: both the ones supplied below and the
// roles that fillColors looks up.
QString reportsStyleSheet(bool dark)
{
    // Rules starting with qproperty- set Qt properties on the named widgets when they are
    // polished, so those widgets must declare matching properties to receive the colours. Rows,
    // labels and bars change look through dynamic properties such as reportTone, mix and band. A
    // change to one of these needs a repolish, which setStyleProperty does, before the new rule
    // applies.
    const QString sheet = QStringLiteral(R"(
/* report screen */
QWidget#reportTabStrip, QTabBar#reportTabs { background: %appBar%; }
QTabBar#reportTabs::tab { color: %tabText%; padding: %space.medium% %space.mediumLarge%; font-weight: bold; border: none; }
QTabBar#reportTabs::tab:selected { color: white; border-bottom: 3px solid white; }
QFrame[reportCard="true"] { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; }
QFrame[reportCard="true"] QLabel, QFrame#kpiBox QLabel, QFrame#typeHalf QLabel { background: transparent; }
QFrame#netProfitCard { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %reportsStart%, stop:1 %reportsEnd%); border: none; }
QFrame#netProfitCard QLabel { color: white; }
QFrame#netProfitCard QLabel#netProfitLine, QFrame#netProfitCard QLabel#netProfitCaption { color: %white85%; }
QFrame#kpiBox { background: %card%; border: 1px solid %divider%; border-radius: %radius.field%; }
QFrame#typeHalf { background: %wash%; border: none; border-radius: %radius.button%; }
QFrame#reportDivider { background: %divider%; border: none; }
QWidget#reportRow { background: transparent; }
QWidget#expenseList { qproperty-valueColor: %red%; qproperty-dividerColor: %divider%; }
QLabel[reportTone="green"] { color: %greenText%; }
QLabel[reportTone="red"] { color: %red%; }
QLabel[reportTone="redAccent"] { color: %redAccent%; }
QLabel[reportTone="blue"] { color: %blue%; }
QLabel[reportTone="teal"] { color: %teal%; }
QLabel[reportTone="hint"] { color: %hint%; }
QWidget#collectionBar { qproperty-fillColor: %teal%; qproperty-trackColor: %track%; }
QWidget[mix="pending"] { qproperty-fillColor: %orange%; qproperty-trackColor: %track%; }
QWidget[mix="completed"] { qproperty-fillColor: %green%; qproperty-trackColor: %track%; }
QWidget[mix="cancelled"] { qproperty-fillColor: %red%; qproperty-trackColor: %track%; }
QWidget#salesTrendChart { qproperty-barColor: %teal%; qproperty-bestColor: %amber%; qproperty-labelColor: %hint%; }
/* detailed table */
QFrame#detailedFilterBar { background: %card%; border-bottom: 1px solid %divider%; }
QFrame#detailedFilterBar QLabel { background: transparent; }
QFrame#detailedHeader { background: %primary%; }
QPushButton#detailedRow { background: %card%; border: none; border-radius: 0; padding: 0; text-align: left; }
QPushButton#detailedRow[band="odd"] { background: %divider%; }
QPushButton#detailedRow[band="cancelled"] { background: %cancelledWash%; }
QPushButton#detailedRow:hover { background: %hover%; }
QFrame#detailedTotals { background: %primaryWash%; }
QLabel#detailedDialogValue[cellTone="hint"] { color: %hint%; }
QLabel#detailedDialogValue[cellTone="green"] { color: %green%; }
QLabel#detailedDialogValue[cellTone="orange"] { color: %orange%; }
QLabel#detailedDialogValue[cellTone="redAccent"] { color: %redAccent%; }
QFrame#detailedOrderDialog QLabel { background: transparent; }
QLabel#detailedDialogTitle { color: %onSurface%; }
QLabel#detailedStatusBadge { color: white; border-radius: %radius.small%; padding: 3px %space.small%; font-weight: bold; background: %orange%; }
QLabel#detailedStatusBadge[status="completed"] { background: %green%; }
QLabel#detailedStatusBadge[status="cancelled"] { background: %red%; }
QFrame#detailedDialogDivider { background: %divider%; border: none; }
QWidget#detailedDialogContent { background: transparent; }
)");
    // teal and amber are supplied here because neither is among the swatches fillColors fills; an
    // unfilled token would stay in the sheet as written. The translucent values switch with the
    // theme: track is white at alpha 28 on dark and black at alpha 18 on light. cssColor writes
    // these as rgba(255,255,255,0.11) and rgba(0,0,0,0.07).
    return fillColors(sheet, dark,
                      {
                          {QStringLiteral("tabText"), colors::withAlpha(colors::white, 0.70)},
                          {QStringLiteral("white85"), colors::withAlpha(colors::white, 0.85)},
                          {QStringLiteral("teal"), QColor::fromRgba(colors::teal)},
                          {QStringLiteral("amber"), QColor(0xFF, 0xC1, 0x07)},
                          {QStringLiteral("greenText"), dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32)},
                          {QStringLiteral("track"), dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 18)},
                          {QStringLiteral("wash"), dark ? QColor(255, 255, 255, 12) : QColor(0, 0, 0, 8)},
                          {QStringLiteral("cancelledWash"), colors::withAlpha(colors::red, dark ? 0.16 : 0.07)},
                          {QStringLiteral("primaryWash"), colors::withAlpha(colors::seed, dark ? 0.18 : 0.10)},
                          {QStringLiteral("hover"), colors::withAlpha(colors::seed, dark ? 0.14 : 0.08)},
                      });
}

} // namespace qv::ui::reports_style
