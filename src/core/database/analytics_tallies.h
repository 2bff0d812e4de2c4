#pragma once

// The whole-history figures of the analytics, kept as the rows change
// instead of counted again at every opening: per business, branch and name,
// the service and add-on lines of the counted orders (neither deleted nor
// cancelled; a line whose order is not in the file, or is of another
// business, counts for nothing), and per branch the sales and number of
// its counted orders. Triggers on the orders and the two line tables keep
// them; they live in this file only and are never synced.
#include "core/database/paused_triggers.h"

#include <QSet>
#include <QString>

#include <cstddef>

namespace qv::db {

class Connection;

// Per (business_id, has_branch, branch_id, name): line_count, quantity (the
// sum of the lines' quantities) and first_line, the rowid of the group's
// first counted line, the order in which a reader of the lines meets the
// name. An order without a branch is has_branch 0 and branch_id ''.
inline constexpr const char *kServiceTallies = "analytics_service_tallies";
inline constexpr const char *kAddOnTallies = "analytics_add_on_tallies";
// Per (business_id, branch_id): total_sales and order_count of the branch's
// counted orders. Orders without a branch are in no row.
inline constexpr const char *kBranchSales = "analytics_branch_sales";

// Creates the tallies and their triggers when the file lacks any of them or
// holds one that differs from what is made here, and counts them from the
// rows already stored; inside a savepoint, so a failure leaves the file as
// it was. A file that has them as made here is left alone.
void ensureAnalyticsTallies(Connection &connection);

// Whether a trigger of the schema (its name, table and statement) is one of
// the tallies' own, exactly as made here.
bool isAnalyticsTallyTrigger(const QString &name, const QString &table, const QString &sql);

// Many orders inserted in one transaction with the tallies' insert trigger
// on the orders taken out: its three statements ran for every row, most of
// a pulled page's time. The inserted rows are counted in with one statement
// a tally at finish(). Every other trigger keeps running, so an update of
// an order inserted since must be announced with changing() first: its
// count goes in before the update trigger takes it out again. Only for
// `rows` of at least kOrderSearchBatchRows and tallies as made here; otherwise the
// trigger keeps working row by row and the calls below do nothing.
class AnalyticsTallyBatch {
public:
    // Destroyed unfinished, it makes the trigger again; what was not
    // finished is meant to be rolled back with its transaction.
    AnalyticsTallyBatch(Connection &connection, std::size_t rows);
    AnalyticsTallyBatch(const AnalyticsTallyBatch &) = delete;
    AnalyticsTallyBatch &operator=(const AnalyticsTallyBatch &) = delete;

    // An order row inserted since.
    void inserted(qint64 rowid);
    // An order row about to be updated.
    void changing(qint64 rowid);
    // Counts the rows inserted in, as they are now, and turns the trigger
    // back on.
    void finish();

private:
    void countInserted();

    Connection &_connection;
    PausedTriggers _trigger;
    QSet<qint64> _rows;
};

} // namespace qv::db
