#pragma once

#include "core/state/container.h"
#include "providers/report_provider.h"

#include <QString>
#include <QCoro/QCoroTask>

namespace qv {

// Writes the period's CSV (orders that are not cancelled, valid expenses,
// every shift of the business) as "Quorvane_Report_<yyyyMMdd>.csv" in the
// data folder, replacing an export of the same start, and gives its path.
// Reads the business and the active branch once, at the start; throws on
// any failure, leaving no half-written file.
QCoro::Task<QString> writeReportCsv(state::ProviderContainer &container, ReportPeriod period);

} // namespace qv
