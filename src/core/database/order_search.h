#pragma once

// The contains-match index of order numbers and claim codes: an FTS5 table
// with the trigram tokenizer over the orders table's own columns (external
// content, so the texts are not stored twice), kept by triggers.
#include "core/database/connection.h"
#include "core/database/paused_triggers.h"

#include <QSet>
#include <cstddef>
#include <QString>

namespace qv::db {

// Creates the index and its triggers when the file lacks any of them or
// holds one that differs from what is made here (a trigger of the same name
// that does something else), and fills it from the orders already stored;
// inside a savepoint, so a failure leaves the file as it was. A file that
// has them as made here is left alone.
void ensureOrderSearch(Connection &connection);

// A statement as SQLite keeps it in the schema: without the closing
// semicolon, and here with every run of spaces made one, so a schema entry
// can be compared with the statement that made it.
QString normalisedStatement(QString sql);

// Whether a trigger of the schema (its name, table and statement) is one of
// the index's own, exactly as made here.
bool isOrderSearchTrigger(const QString &name, const QString &table, const QString &sql);

// At least this many orders stored at once go through one batch; fewer
// are left to the triggers.
inline constexpr std::size_t kOrderSearchBatchRows = 64;

// Many orders stored in one transaction with the index's triggers taken out:
// each trigger run is a statement of its own for the index, which then
// writes a segment per row. The rows' entries go in with one statement at
// finish(), and the triggers are made again. Only for `rows` of at least
// kOrderSearchBatchRows and an index as made here; otherwise the triggers
// keep working row by row and the calls below do nothing.
class OrderSearchBatch {
public:
    // Destroyed unfinished, it makes the triggers again; what was not
    // finished is meant to be rolled back with its transaction.
    OrderSearchBatch(Connection &connection, std::size_t rows);
    OrderSearchBatch(const OrderSearchBatch &) = delete;
    OrderSearchBatch &operator=(const OrderSearchBatch &) = delete;

    // An order row inserted since.
    void inserted(qint64 rowid);
    // An order row about to have its order number or claim code written,
    // with what it holds now.
    void changing(qint64 rowid, const QString &orderNumber, const QString &claimNumber);
    // Adds the entries of the rows inserted or changed, as they are now, and
    // turns the triggers back on.
    void finish();

private:
    Connection &_connection;
    PausedTriggers _triggers;
    QSet<qint64> _rows;
};

// The MATCH text that finds every order whose order number or claim code
// can hold `query`: each distinct three-character run of it as a quoted
// token (quotes doubled), all of them required. Letter case is folded by the
// tokenizer, so the matches are a superset of a case-exact contains-match,
// to be checked by the caller. Empty when the query cannot go through the
// index (fewer than three characters, or a NUL).
QString orderSearchMatch(const QString &query);

} // namespace qv::db
