#include "widgets/style/reports_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::reports_style {

QString reportsStyleSheet(bool dark)
{
    const QString sheet = QStringLiteral(R"(
)");
    return fillColors(sheet, dark);
}

} // namespace qv::ui::reports_style
