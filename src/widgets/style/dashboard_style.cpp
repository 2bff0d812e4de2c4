#include "widgets/style/dashboard_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::dashboard_style {

QString dashboardStyleSheet(bool dark)
{
    const QString sheet = QStringLiteral(R"(
)");
    return fillColors(sheet, dark);
}

} // namespace qv::ui::dashboard_style
