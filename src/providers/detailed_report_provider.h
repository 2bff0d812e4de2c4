#pragma once

#include "core/database/queries_reports.h"
#include "core/state/container.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

// Which orders the detailed report reads: created in [start, end), or paid in it.
struct DetailedReportQuery {
    QDateTime start;
    QDateTime end;
    bool byPaymentDate = false;

    bool operator==(const DetailedReportQuery &other) const
    {
        return start == other.start && end == other.end && start.timeSpec() == other.start.timeSpec()
               && end.timeSpec() == other.end.timeSpec() && byPaymentDate == other.byPaymentDate;
    }
};
inline size_t qHash(const DetailedReportQuery &key, size_t seed = 0)
{
    return seed ^ qHash(key.start) ^ qHash(key.end) ^ size_t(key.byPaymentDate);
}

// The rows of the detailed report for the signed-in business and the active
// branch; read again when a table they come from is written. Payments by
// period are those of the whole business, the orders those of the branch.
// Shared, not copied: the Detailed tab holds every order of the branch.
using DetailedReportRowsRef = std::shared_ptr<const db::DetailedReportRows>;
extern const state::FutureProviderFamily<DetailedReportRowsRef, DetailedReportQuery> detailedReportProvider;

// One order of the table; its cell texts are made when asked for, so a
// table of many thousands of orders is ready as soon as it is read.
struct DetailedReportRow {
    db::Order order;
    std::optional<QString> customerName; // none when the customer is not among the live ones
    double weight = 0;                   // the sum over its items
    std::vector<db::OrderService> services;
    std::vector<db::OrderAddOn> addOns;
    std::vector<db::Payment> payments; // of any date, in stored order

    QString weightText() const;        // "7.5 kg", or "-"
    QString servicesText() const;      // "Wash & Fold, Dry x3", or "-"
    QString addOnsText() const;        // "Softener x2", or "-"
    QString methodsText() const;       // "CASH, GCASH", or "-"
    QString latestPaymentText() const; // the latest payment's date, " (+n)" for the others, or "-"
};

struct DetailedReportTable {
    std::vector<DetailedReportRow> rows;
    qint64 totalAmount = 0;
    qint64 amountPaid = 0;
    qint64 balance = 0;
};

// The table of the rows read: every order, or (with `method`) only those
// with a payment of that exact method, of any date.
DetailedReportTable detailedReportTable(const db::DetailedReportRows &read, const std::optional<QString> &method);

} // namespace qv
