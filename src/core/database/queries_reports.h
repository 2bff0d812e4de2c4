#pragma once

// Named queries of the reports.
#include "core/database/statement.h"
#include "core/database/tables/customers.h"
#include "core/database/tables/order_lines.h"
#include "core/database/tables/orders.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace qv::db {

class AppDatabase;
template <typename T>
struct Watched;

// Which orders the detailed report lists: those created in [start, end), or
// (byPaymentDate) those with a payment of the business in [start, end),
// limited to `branchId` when it is not empty, and (with `method`) to those
// with a payment of that exact method, of any date.
struct DetailedReportRequest {
    QString businessId;
    QString branchId;
    QDateTime start;
    QDateTime end;
    bool byPaymentDate = false;
    std::optional<QString> method;
};

// Orders of the detailed report read a page at a time: about a screenful.
inline constexpr int kDetailedReportPageRows = 50;

// Where a page of the listing starts: after the order of this creation time
// (epoch seconds) and rowid, in listing order.
struct DetailedReportCursor {
    qint64 createdAt = 0;
    qint64 rowid = 0;
    friend bool operator==(const DetailedReportCursor &, const DetailedReportCursor &) = default;
};

// The count and sums of every listed order.
struct DetailedReportTotals {
    qint64 count = 0;
    qint64 totalAmount = 0;
    qint64 amountPaid = 0;
    qint64 balance = 0;
};

// One page of the detailed report: its orders, newest created first, every
// status; the live customers they name; and all their items, services,
// add-ons and payments of any date, each in stored order.
struct DetailedReportRows {
    std::vector<Order> orders;
    std::vector<Customer> customers;
    std::vector<OrderItem> items;
    std::vector<OrderService> services;
    std::vector<OrderAddOn> addOns;
    std::vector<Payment> payments;
    // Where the next page starts; none after the last.
    std::optional<DetailedReportCursor> next;
};

// The page of the listing that starts after `after` (the first page when
// none), read in one transaction with the tables read. By payment date with
// no payment in the period nothing but the payments is read. The lines and
// customers are read through the page's orders.
QCoro::Task<Watched<DetailedReportRows>> detailedReportRows(AppDatabase &database, DetailedReportRequest request,
                                                            std::optional<DetailedReportCursor> after = {},
                                                            int pageRows = kDetailedReportPageRows);

// The count and sums of every order of the listing, with the tables read.
QCoro::Task<Watched<DetailedReportTotals>> detailedReportTotals(AppDatabase &database, DetailedReportRequest request);

} // namespace qv::db
