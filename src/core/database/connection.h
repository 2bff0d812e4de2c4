#pragma once

#include "core/database/statement.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace qv::db {

// The current row of a statement being stepped. Values are read straight
// from SQLite, so a typed reader need not build an intermediate row.
class RowCursor {
public:
    RowCursor(sqlite3_stmt *statement, const QStringList &columns)
        : _statement(statement)
        , _columns(columns)
    {}
    const QStringList &columns() const { return _columns; }
    SqlValue value(int column) const;

private:
    sqlite3_stmt *_statement;
    const QStringList &_columns;
};

// One SQLite connection, used only on the database worker thread. Prepared
// statements are cached by their SQL text.
class Connection {
public:
    // Opens (or creates) the file, creating its folder when missing.
    explicit Connection(const QString &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QueryResult run(const Statement &statement);
    QueryResult run(const QString &sql, const std::vector<SqlValue> &params = {});
    // Runs a statement and hands each result row to `onRow` as it is stepped.
    void forEachRow(const Statement &statement, const std::function<void(const RowCursor &)> &onRow);
    // Runs one or more statements without parameters.
    void exec(const QString &sql);
    // Runs `body` inside a savepoint of this name: released when it
    // returns, rolled back to (and the failure passed on) when it throws.
    void inSavepoint(const QString &name, const std::function<void()> &body);
    // A read whose result is kept until a row of the file changes (a write
    // through this connection, a commit by another, a rollback), so readers
    // that follow the same write share one run.
    QueryResult runKept(const QString &sql, const std::vector<SqlValue> &params = {});
    // The tables a statement reads, as SQLite's compiler reports them (joins,
    // subqueries and views included). Kept per SQL text.
    const QSet<QString> &tablesRead(const QString &sql);

    int userVersion();
    void setUserVersion(int version);

    bool tableExists(const QString &table);
    QStringList columnNames(const QString &table);

    // Turns the file's triggers off or on for this connection only; the
    // statements prepared so far are compiled again at their next run.
    void setTriggersEnabled(bool enabled);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    sqlite3 *handle() const { return _db; }

private:
    sqlite3_stmt *prepare(const QString &sql);
    void bind(sqlite3_stmt *st, const std::vector<SqlValue> &params);
    // Steps a bound statement to its end; returns its column names.
    QStringList step(sqlite3_stmt *st, const std::function<void(const RowCursor &)> &onRow);
    [[noreturn]] void fail(int code);
    [[noreturn]] void raise(int code, const QString &message);

    sqlite3 *_db = nullptr;
    QHash<QString, sqlite3_stmt *> _cache;
    QHash<QString, QSet<QString>> _tablesRead;
    // runKept's results, and the file's state they belong to.
    QHash<QString, QueryResult> _kept;
    qint64 _keptChanges = -1;
    qint64 _keptDataVersion = -1;
};

// Reads the rows of a select as typed records while it is stepped.
template <RowRecord Row>
std::vector<Row> selectRows(Connection &connection, const Statement &statement, const QString &prefix = {})
{
    std::vector<Row> rows;
    std::optional<RowReader<Row>> reader;
    connection.forEachRow(statement, [&](const RowCursor &cursor) {
        if (!reader)
            reader.emplace(cursor.columns(), prefix);
        rows.push_back(reader->read(cursor));
    });
    return rows;
}

} // namespace qv::db
