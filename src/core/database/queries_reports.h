#pragma once

// Named queries of the reports.
#include "core/database/statement.h"
#include "core/database/tables/customers.h"
#include "core/database/tables/order_lines.h"
#include "core/database/tables/orders.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <vector>

namespace qv::db {

class AppDatabase;
template <typename T>
struct Watched;

// Which orders the detailed report lists: those created in [start, end), or
// (byPaymentDate) those with a payment of the business in [start, end),
// limited to `branchId` when it is not empty.
struct DetailedReportRequest {
    QString businessId;
    QString branchId;
    QDateTime start;
    QDateTime end;
    bool byPaymentDate = false;
};

// The detailed report's rows: its orders, newest created first, every
// status; the live customers they name; and all their items, services,
// add-ons and payments of any date, each in stored order.
struct DetailedReportRows {
    std::vector<Order> orders;
    std::vector<Customer> customers;
    std::vector<OrderItem> items;
    std::vector<OrderService> services;
    std::vector<OrderAddOn> addOns;
    std::vector<Payment> payments;
};

// Read in one transaction, with the tables read. By payment date with no
// payment in the period nothing but the payments is read. The lines and
// customers are those of the listed orders (a subquery, so no list of ids
// is passed).
QCoro::Task<Watched<DetailedReportRows>> detailedReportRows(AppDatabase &database, DetailedReportRequest request);

} // namespace qv::db
