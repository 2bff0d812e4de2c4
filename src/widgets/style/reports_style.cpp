#include "widgets/style/reports_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::reports_style {

QString reportsStyleSheet(bool dark)
{
    const QString sheet = QStringLiteral(R"(
/* detailed table */
QFrame#detailedFilterBar { background: %card%; border-bottom: 1px solid %divider%; }
QFrame#detailedFilterBar QLabel { background: transparent; }
QFrame#detailedCell { background: transparent; border: none; border-right: 1px solid %divider%; border-bottom: 1px solid %divider%; }
QLabel#detailedCellText { background: transparent; color: %onSurface%; }
QFrame#detailedHeader { background: %primary%; }
QFrame#detailedHeader QLabel#detailedCellText { color: white; }
QPushButton#detailedRow { background: %card%; border: none; border-radius: 0; padding: 0; text-align: left; }
QPushButton#detailedRow[band="odd"] { background: %divider%; }
QPushButton#detailedRow[band="cancelled"] { background: %cancelledWash%; }
QPushButton#detailedRow:hover { background: %hover%; }
QFrame#detailedTotals { background: %primaryWash%; }
QLabel#detailedCellText[cellTone="hint"], QLabel#detailedDialogValue[cellTone="hint"] { color: %hint%; }
QLabel#detailedCellText[cellTone="green"], QLabel#detailedDialogValue[cellTone="green"] { color: %green%; }
QLabel#detailedCellText[cellTone="orange"], QLabel#detailedDialogValue[cellTone="orange"] { color: %orange%; }
QLabel#detailedCellText[cellTone="redAccent"], QLabel#detailedDialogValue[cellTone="redAccent"] { color: %redAccent%; }
QFrame#detailedOrderDialog QLabel { background: transparent; }
QLabel#detailedDialogTitle { color: %onSurface%; }
QLabel#detailedStatusBadge { color: white; border-radius: 6px; padding: 3px 8px; font-weight: bold; background: %orange%; }
QLabel#detailedStatusBadge[status="completed"] { background: %green%; }
QLabel#detailedStatusBadge[status="cancelled"] { background: %red%; }
QFrame#detailedDialogDivider { background: %divider%; border: none; }
QWidget#detailedDialogContent { background: transparent; }
)");
    return fillColors(sheet, dark,
                      {
                          {QStringLiteral("cancelledWash"), colors::withAlpha(colors::red, dark ? 0.16 : 0.07)},
                          {QStringLiteral("primaryWash"), colors::withAlpha(colors::seed, dark ? 0.18 : 0.10)},
                          {QStringLiteral("hover"), colors::withAlpha(colors::seed, dark ? 0.14 : 0.08)},
                      });
}

} // namespace qv::ui::reports_style
