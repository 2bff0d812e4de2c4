#pragma once

// Named queries of the price list.
#include "core/database/statement.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <vector>

namespace qv::db {

class AppDatabase;

// A service name as order lines write it, and the quantity sold under it.
struct ServiceStat {
    QString name;
    qint64 count = 0;
    bool operator==(const ServiceStat &) const = default;
};

// The business's order lines of every branch, date and order status,
// grouped by the exact service name: the `limit` largest summed quantities,
// largest first.
QCoro::Task<std::vector<ServiceStat>> mostAvailedServices(AppDatabase &database, QString businessId, int limit);

} // namespace qv::db
