#pragma once

#include "core/database/statement.h"

#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace qv::db {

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
    // Runs one or more statements without parameters.
    void exec(const QString &sql);

    int userVersion();
    void setUserVersion(int version);

    bool tableExists(const QString &table);
    QStringList columnNames(const QString &table);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    sqlite3 *handle() const { return _db; }

private:
    sqlite3_stmt *prepare(const QString &sql);
    [[noreturn]] void fail(int code);

    sqlite3 *_db = nullptr;
    QHash<QString, sqlite3_stmt *> _cache;
};

} // namespace qv::db
