#include "widgets/style/analytics_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::analytics_style {

QString analyticsStyleSheet(bool dark)
{
    const QString sheet = QStringLiteral(R"(
)");
    return fillColors(sheet, dark);
}

} // namespace qv::ui::analytics_style
