#include "core/database/connection.h"

#include "core/database/busy_file.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcConnection, "qv.database", QtInfoMsg)

namespace qv::db {

namespace {
// How long a statement waits for another program (a backup, a viewer of the
// file) to let go of the file before it fails. Short: every statement runs
// on the one database thread, and the screens wait for it meanwhile.
constexpr int kBusyTimeoutMs = 3000;

// qv_lower(text): lower case in full, as QString::toLower gives it (SQLite's
// lower() folds A to Z only), so "NIÑO" matches a query typed "niño".
void unicodeLower(sqlite3_context *context, int, sqlite3_value **args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
    const int size = sqlite3_value_bytes(args[0]);
    // Plain ASCII, as order numbers and claim codes are: A to Z is all that
    // changes, and the indexes over them call this for every stored row.
    char ascii[64];
    if (size <= int(sizeof ascii)) {
        bool plain = true;
        for (int i = 0; i < size && plain; ++i) {
            const char c = text[i];
            plain = (c & 0x80) == 0;
            ascii[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        }
        if (plain) {
            sqlite3_result_text(context, ascii, size, SQLITE_TRANSIENT);
            return;
        }
    }
    const QByteArray lower = QString::fromUtf8(text, size).toLower().toUtf8();
    sqlite3_result_text(context, lower.constData(), int(lower.size()), SQLITE_TRANSIENT);
}
} // namespace

Connection::Connection(const QString &path)
{
    const QFileInfo info(path);
    const bool inMemory = path == QLatin1String(":memory:");
    if (!inMemory && !QDir().mkpath(info.absolutePath()))
        throw SqliteException(SQLITE_CANTOPEN, QStringLiteral("Cannot create the folder %1").arg(info.absolutePath()));
    // One thread uses a connection (the database worker, or a test's own
    // thread), so SQLite need not lock around every call; in serialized mode
    // each column read of a result takes a mutex.
    const QByteArray file = inMemory ? path.toUtf8() : info.absoluteFilePath().toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QStringLiteral("cannot open database");
        sqlite3_close(_db);
        _db = nullptr;
        throw SqliteException(rc, QStringLiteral("%1 (%2)").arg(message, path));
    }
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, kBusyTimeoutMs);
    // 16 MiB of pages instead of 2: the order tables of a shop of years are
    // several times the default, and the walks that remain read them again.
    sqlite3_exec(_db, "PRAGMA cache_size = -16384;", nullptr, nullptr, nullptr);
    // A write to orders fires its search trigger and touches a dozen indexes,
    // so SQLite keeps a statement journal for it; on disk, past a few pages,
    // that journal cost two system calls per page for every row a pull stores.
    // It lives only for one statement, so memory holds it (and the transient
    // tables of a query) instead.
    sqlite3_exec(_db, "PRAGMA temp_store = MEMORY;", nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(_db, "qv_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               unicodeLower, nullptr, nullptr, nullptr);
}

Connection::~Connection()
{
    for (auto *st : std::as_const(_cache))
        sqlite3_finalize(st);
    if (_db)
        sqlite3_close(_db);
}

void Connection::fail(int code)
{
    raise(code, QString::fromUtf8(sqlite3_errmsg(_db)));
}

bool fileWasBusy(const SqliteException &failure)
{
    const int primary = failure.code() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void Connection::raise(int code, const QString &message)
{
    // Whatever statement meets it: a damaged file is named as such.
    const int primary = code & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        const char *file = _db ? sqlite3_db_filename(_db, "main") : nullptr;
        throw UnusableFileException(code, UnusableFile{UnusableFile::Reason::damaged, QString::fromUtf8(file ? file : ""),
                                                       message});
    }
    SqliteException failure(code, message);
    if (fileWasBusy(failure))
        qCWarning(lcConnection).noquote() << "The database file stayed locked by another connection for"
                                          << kBusyTimeoutMs << "ms; the statement failed:" << message;
    throw failure;
}

sqlite3_stmt *Connection::prepare(const QString &sql)
{
    if (auto *cached = _cache.value(sql))
        return cached;
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    if (_cache.size() > 256) {
        for (auto *old : std::as_const(_cache))
            sqlite3_finalize(old);
        _cache.clear();
    }
    _cache.insert(sql, st);
    return st;
}

QueryResult Connection::run(const Statement &statement) { return run(statement.sql, statement.params); }

SqlValue RowCursor::value(int column) const
{
    switch (sqlite3_column_type(_statement, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(_statement, column);
    case SQLITE_NULL:
        return std::monostate{};
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(_statement, column));
    }
    }
}

namespace {
// Leaves a cached statement ready for its next use, however the run ends.
struct ResetOnExit {
    sqlite3_stmt *st;
    ~ResetOnExit()
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};
} // namespace

void Connection::bind(sqlite3_stmt *st, const std::vector<SqlValue> &params)
{
    for (size_t i = 0; i < params.size(); ++i) {
        const int idx = int(i) + 1;
        const SqlValue &v = params[i];
        int rc = SQLITE_OK;
        if (const auto *s = std::get_if<QString>(&v)) {
            const QByteArray utf8 = s->toUtf8();
            rc = sqlite3_bind_text(st, idx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else if (const auto *n = std::get_if<qint64>(&v)) {
            rc = sqlite3_bind_int64(st, idx, *n);
        } else if (const auto *d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(st, idx, *d);
        } else {
            rc = sqlite3_bind_null(st, idx);
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

QStringList Connection::step(sqlite3_stmt *st, const std::function<void(const RowCursor &)> &onRow)
{
    QStringList columns;
    const int count = sqlite3_column_count(st);
    for (int c = 0; c < count; ++c)
        columns << QString::fromUtf8(sqlite3_column_name(st, c));
    const RowCursor cursor(st, columns);
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(rc);
        onRow(cursor);
    }
    return columns;
}

void Connection::forEachRow(const Statement &statement, const std::function<void(const RowCursor &)> &onRow)
{
    sqlite3_stmt *st = prepare(statement.sql);
    ResetOnExit reset{st};
    bind(st, statement.params);
    step(st, onRow);
}

QueryResult Connection::run(const QString &sql, const std::vector<SqlValue> &params)
{
    sqlite3_stmt *st = prepare(sql);
    ResetOnExit reset{st};
    bind(st, params);

    QueryResult result;
    const int count = sqlite3_column_count(st);
    result.columns = step(st, [&](const RowCursor &cursor) {
        std::vector<SqlValue> row;
        row.reserve(size_t(count));
        for (int c = 0; c < count; ++c)
            row.push_back(cursor.value(c));
        result.rows.push_back(std::move(row));
    });
    if (sqlite3_stmt_readonly(st) == 0) {
        result.changes = sqlite3_changes64(_db);
        result.lastInsertId = sqlite3_last_insert_rowid(_db);
    }
    return result;
}

namespace {
int collectRead(void *out, int action, const char *table, const char *, const char *, const char *)
{
    if (action == SQLITE_READ && table && qstrncmp(table, "sqlite_", 7) != 0)
        static_cast<QSet<QString> *>(out)->insert(QString::fromUtf8(table));
    return SQLITE_OK;
}
} // namespace

const QSet<QString> &Connection::tablesRead(const QString &sql)
{
    auto it = _tablesRead.constFind(sql);
    if (it != _tablesRead.constEnd())
        return *it;
    // A fresh compile with the authorizer on: the cached statement was
    // compiled without it and may not be compiled again.
    QSet<QString> tables;
    sqlite3_set_authorizer(_db, collectRead, &tables);
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(_db, text.constData(), int(text.size()), &st, nullptr);
    sqlite3_set_authorizer(_db, nullptr, nullptr);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK)
        fail(rc);
    return *_tablesRead.insert(sql, std::move(tables));
}

QueryResult Connection::runKept(const QString &sql, const std::vector<SqlValue> &params)
{
    // Every row written counts, inside triggers too; a commit by another
    // connection moves the data version.
    const qint64 changes = sqlite3_total_changes64(_db);
    const qint64 dataVersion = readInteger(run(QStringLiteral("PRAGMA data_version;")).rows.at(0).at(0));
    if (changes != _keptChanges || dataVersion != _keptDataVersion) {
        _kept.clear();
        _keptChanges = changes;
        _keptDataVersion = dataVersion;
    }
    QString key = sql;
    for (const SqlValue &value : params) {
        key += QChar(0x1f) + QString::number(value.index()) + QLatin1Char(':');
        if (const auto *text = std::get_if<QString>(&value))
            key += *text;
        else if (const auto *number = std::get_if<qint64>(&value))
            key += QString::number(*number);
        else if (const auto *real = std::get_if<double>(&value))
            key += QString::number(*real, 'g', 17);
    }
    if (const auto found = _kept.constFind(key); found != _kept.cend())
        return *found;
    QueryResult result = run(sql, params);
    if (_kept.size() > 64)
        _kept.clear();
    _kept.insert(key, result);
    return result;
}

void Connection::inSavepoint(const QString &name, const std::function<void()> &body)
{
    exec(QStringLiteral("SAVEPOINT \"%1\";").arg(name));
    try {
        body();
        exec(QStringLiteral("RELEASE \"%1\";").arg(name));
    } catch (...) {
        exec(QStringLiteral("ROLLBACK TO \"%1\"; RELEASE \"%1\";").arg(name));
        throw;
    }
}

void Connection::exec(const QString &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(_db));
        sqlite3_free(error);
        raise(rc, message);
    }
}

int Connection::userVersion()
{
    const auto result = run(QStringLiteral("PRAGMA user_version;"));
    return result.rows.empty() ? 0 : int(readInteger(result.rows.front().front()));
}

void Connection::setUserVersion(int version)
{
    // The pragma takes no bound parameter; the number is ours, not outside input.
    exec(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

bool Connection::tableExists(const QString &table)
{
    const auto result = run(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
    return !result.rows.empty();
}

QStringList Connection::columnNames(const QString &table)
{
    QStringList names;
    const auto result = run(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    for (const auto &row : result.rows)
        names << readText(row.front());
    return names;
}

void Connection::begin() { exec(QStringLiteral("BEGIN IMMEDIATE;")); }
void Connection::setTriggersEnabled(bool enabled)
{
    int now = 0;
    const int rc = sqlite3_db_config(_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, enabled ? 1 : 0, &now);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Connection::commit() { exec(QStringLiteral("COMMIT;")); }
void Connection::rollback()
{
    // What was read inside the transaction may be undone without a change
    // that runKept could see.
    _kept.clear();
    if (inTransaction())
        sqlite3_exec(_db, "ROLLBACK;", nullptr, nullptr, nullptr);
}
bool Connection::inTransaction() const { return _db && sqlite3_get_autocommit(_db) == 0; }

} // namespace qv::db
