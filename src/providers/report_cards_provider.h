#pragma once

#include "core/database/tables/expenses.h"
#include "core/database/tables/orders.h"
#include "core/database/tables/shifts.h"
#include "core/state/container.h"
#include "providers/report_provider.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace qv {

// The period's orders of the signed-in business (of the active branch when
// one is active), every status, deleted ones left out. Read once: the sales
// trend and the pickup-versus-delivery cards ask again on each redraw.
QCoro::Task<std::vector<db::Order>> fetchOrdersForChart(state::ProviderContainer &container, ReportPeriod period);

// The business's shifts clocked in during the period, whatever branch is
// active (shifts carry no branch). Follows the shifts table; dropped when
// nothing watches it.
extern const state::FutureProviderFamily<std::vector<db::Shift>, ReportPeriod> reportShiftsProvider;

// The period's expenses that are neither voided nor deleted, of the active
// branch when one is active, in table order. The same entries the period's
// expense total sums. Follows the expenses table; dropped when nothing
// watches it.
extern const state::FutureProviderFamily<std::vector<db::Expense>, ReportPeriod> reportExpensesProvider;

} // namespace qv
