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

// Which orders the detailed report reads: created in [start, end), or paid
// in it; with `method`, only those with a payment of that method, of any date.
struct DetailedReportQuery {
    QDateTime start;
    QDateTime end;
    bool byPaymentDate = false;
    std::optional<QString> method;

    bool operator==(const DetailedReportQuery &other) const
    {
        return start == other.start && end == other.end && start.timeSpec() == other.start.timeSpec()
               && end.timeSpec() == other.end.timeSpec() && byPaymentDate == other.byPaymentDate
               && method == other.method;
    }
};
inline size_t qHash(const DetailedReportQuery &key, size_t seed = 0)
{
    return seed ^ qHash(key.start) ^ qHash(key.end) ^ size_t(key.byPaymentDate) ^ qHash(key.method.value_or(QString()));
}

// One order of the table; its cell texts are made when asked for.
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

// The rows of one page read, in its order.
std::vector<DetailedReportRow> detailedReportRowsOf(const db::DetailedReportRows &read);

// The first page of the table.
struct DetailedReportTable {
    // What was read, so that the pages after continue the same listing.
    db::DetailedReportRequest request;
    std::vector<DetailedReportRow> rows;
    // Where the rows not read yet start; none when every row is read.
    std::optional<db::DetailedReportCursor> next;
};

// The detailed report's first page for the signed-in business and the
// active branch; read again when a table it comes from is written. Payments
// by period are those of the whole business, the orders those of the
// branch. The rest is read a page at a time with detailedReportPage.
using DetailedReportTableRef = std::shared_ptr<const DetailedReportTable>;
extern const state::FutureProviderFamily<DetailedReportTableRef, DetailedReportQuery> detailedReportProvider;

// The count and sums of every order the table lists, counted apart from its
// first page so that the page never waits for them.
extern const state::FutureProviderFamily<db::DetailedReportTotals, DetailedReportQuery> detailedReportTotalsProvider;

struct DetailedReportPage {
    std::vector<DetailedReportRow> rows;
    std::optional<db::DetailedReportCursor> next;
};

// The page of `request`'s listing after `after` (a table's `next`).
QCoro::Task<DetailedReportPage> detailedReportPage(state::ProviderContainer &container, db::DetailedReportRequest request,
                                                   db::DetailedReportCursor after);

} // namespace qv
