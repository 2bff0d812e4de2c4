// Stand-in for the Detailed tab's page so the report screen links; replaced
// by the real detailed_reports_screen.cpp.
#include "screens/reports/detailed_reports_screen.h"

namespace qv::ui {

struct DetailedReportsScreen::Impl {};

DetailedReportsScreen::DetailedReportsScreen(state::ProviderContainer &container, QDateTime start, QDateTime end,
                                             QWidget *parent)
    : QWidget(parent)
    , _impl(new Impl)
{
    Q_UNUSED(container);
    Q_UNUSED(start);
    Q_UNUSED(end);
    setObjectName(QStringLiteral("detailedReportsScreen"));
}

DetailedReportsScreen::~DetailedReportsScreen()
{
    delete _impl;
}

} // namespace qv::ui
