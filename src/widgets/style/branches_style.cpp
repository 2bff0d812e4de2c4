/*
 * Builds the branch screen's style sheet: a sales header on the primary colour with white text,
 * branch cards with an icon, a divider and tool buttons, and an add button. fillColors receives
 * the sheet along with six extra colours computed here.
 */
#include "widgets/style/branches_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::branches_style {

QString branchesStyleSheet(bool dark)
{
    // Labels in the header are white by default. The figure captions, the divider and the error
    // label override that with translucent whites and a light red, which stay readable on primary.
    const QString sheet = QStringLiteral(R"(
/* sales header */
QFrame#branchSalesHeader { background: %primary%; border: none; border-radius: %radius.card%; }
QFrame#branchSalesHeader QLabel { background: transparent; color: white; }
QFrame#branchSalesHeader QLabel#salesFigureLabel { color: %white85%; }
QFrame#branchSalesHeader QLabel#salesError { color: %errorOnPrimary%; }
QFrame#salesFigureDivider { background: %white35%; border: none; }

/* branch cards */
QFrame#branchCard { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; }
QFrame#branchCard QLabel { background: transparent; border: none; }
QFrame#branchCard QLabel#branchIcon { background: %primaryWash%; border-radius: %radius.compact%; }
QFrame#branchCard QFrame#branchCardDivider { background: %divider%; border: none; }
QFrame#branchCard QToolButton { background: transparent; border: none; border-radius: %radius.dialog%; padding: %space.xsmall%; }
QFrame#branchCard QToolButton:hover { background: %hover%; }
QPushButton#addBranchFab { background: %primary%; color: white; border: none; border-radius: %radius.card%; padding: %space.medium% %space.large%; font-weight: bold; }
QPushButton#addBranchFab:hover { background: %primaryHover%; }
)");
    // white85, white35 and errorOnPrimary are the same in both themes because the header is
    // primary in both. The icon backing is the seed colour at 25% alpha on dark and 12% on light.
    // Hover lays a faint white (alpha 18 of 255) over dark cards and a faint black (12 of 255)
    // over light ones. lighter(108) raises the seed's brightness by a factor of 1.08.
    return fillColors(sheet, dark,
                      {
                          {QStringLiteral("errorOnPrimary"), QColor::fromRgba(colors::red100)},
                          {QStringLiteral("white85"), colors::withAlpha(colors::white, 0.85)},
                          {QStringLiteral("white35"), colors::withAlpha(colors::white, 0.35)},
                          {QStringLiteral("primaryWash"), colors::withAlpha(colors::seed, dark ? 0.25 : 0.12)},
                          {QStringLiteral("hover"), dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 12)},
                          {QStringLiteral("primaryHover"), QColor::fromRgba(colors::seed).lighter(108)},
                      });
}

} // namespace qv::ui::branches_style
