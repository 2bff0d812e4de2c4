#include "core/database/backup_file.h"

#include "core/database/analytics_tallies.h"
#include "core/database/migration.h"
#include "core/database/order_search.h"
#include "core/database/schema.h"
#include "core/database/sql_value.h"
#include "core/database/table_description.h"
#include "core/utils/data_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>
#include <QtEndian>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qv::db {

namespace {

constexpr qint64 kHeaderSize = 100;
const char kHeaderMagic[] = "SQLite format 3";  // 16 bytes with its terminating zero

[[noreturn]] void refuse(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QString notOurs(const QString &why)
{
    return QStringLiteral("This file is not a Quorvane backup: %1").arg(why);
}

QString damaged(const QString &detail)
{
    return QStringLiteral("This backup file is damaged or incomplete (%1).").arg(detail);
}

// The header's own account of the file's size: a file shorter than its
// pages is a cut copy.
void checkHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("The selected file cannot be read: %1").arg(file.errorString()));
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < kHeaderSize || !header.startsWith(QByteArray(kHeaderMagic, sizeof kHeaderMagic)))
        refuse(notOurs(QStringLiteral("it is not a database file.")));
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    const quint32 storedPageSize = qFromBigEndian<quint16>(bytes + 16);
    const qint64 pageSize = storedPageSize == 1 ? 65536 : storedPageSize;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        refuse(damaged(QStringLiteral("its header is unreadable")));
    const quint32 changeCounter = qFromBigEndian<quint32>(bytes + 24);
    const quint32 pageCount = qFromBigEndian<quint32>(bytes + 28);
    const quint32 validFor = qFromBigEndian<quint32>(bytes + 92);
    const qint64 size = file.size();
    const bool countValid = pageCount > 0 && validFor == changeCounter;
    if (size % pageSize != 0 || (countValid && size < qint64(pageCount) * pageSize))
        refuse(damaged(QStringLiteral("the file is shorter than its contents")));
}

struct ReadOnlyFile {
    sqlite3 *db = nullptr;
    ~ReadOnlyFile() { sqlite3_close(db); }

    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db)); }

    // The rows of `sql`, each as the texts of its columns; a failure is
    // named as damage.
    QList<QStringList> rows(const char *sql) const
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            refuse(damaged(error()));
        const int count = sqlite3_column_count(statement);
        QList<QStringList> values;
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < count; ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            values << row;
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            refuse(damaged(error()));
        return values;
    }

    // The rows of one column of `sql`.
    QStringList column(const char *sql) const
    {
        QStringList values;
        for (const QStringList &row : rows(sql))
            values << row.value(0);
        return values;
    }
};

void fail(const QString &what, const std::error_code &error)
{
    refuse(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(error.message().c_str())));
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// Flushes the folder's entries, so the renames survive a power cut.
void syncFolder(const QString &file)
{
#ifdef Q_OS_UNIX
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY);
    if (fd < 0)
        refuse(QStringLiteral("The data folder cannot be opened to save the restore."));
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        refuse(QStringLiteral("The restore could not be saved to the disk."));
#else
    Q_UNUSED(file);
#endif
}

} // namespace

QString backupFileName(const QDateTime &localTime)
{
    return QStringLiteral("quorvane_backup_") + localTime.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"))
        + QStringLiteral(".sqlite");
}

const QStringList &baseTables()
{
    static const QStringList tables{QStringLiteral("users"), QStringLiteral("customers"), QStringLiteral("orders"),
                                    QStringLiteral("payments"), QStringLiteral("expenses")};
    return tables;
}

void checkRestoreFile(const QString &path, const QString &shownPath)
{
    checkHeader(path);

    ReadOnlyFile file;
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (sqlite3_open_v2(name.constData(), &file.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        refuse(damaged(file.error()));
    // Nothing the file's schema names runs while it is read here.
    sqlite3_db_config(file.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    const QStringList check = file.column("PRAGMA quick_check");
    if (check != QStringList{QStringLiteral("ok")})
        refuse(damaged(check.value(0)));

    const int version = file.column("PRAGMA user_version").value(0).toInt();
    if (version > kSchemaVersion)
        throw SqliteException(SQLITE_CANTOPEN,
                              newerFileMessage(shownPath.isEmpty() ? QFileInfo(path).absoluteFilePath() : shownPath));
    if (version < 1)
        refuse(notOurs(QStringLiteral("it was made by another program.")));

    const QStringList listed = file.column("SELECT name FROM sqlite_master WHERE type = 'table'");
    const QSet<QString> tables(listed.begin(), listed.end());
    for (const QString &table : baseTables()) {
        if (!tables.contains(table))
            refuse(notOurs(QStringLiteral("it has no %1 table.").arg(table)));
    }

    // A trigger runs at the next write, the upgrade's own included, and a
    // view is code too: the only ones a file of this program holds are the
    // order search's and the analytics tallies' triggers, exactly as this
    // program makes them.
    if (!file.column("SELECT name FROM sqlite_master WHERE type = 'view'").isEmpty())
        refuse(notOurs(QStringLiteral("it holds a view this program does not make.")));
    for (const QStringList &trigger : file.rows("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger'")) {
        if (!isOrderSearchTrigger(trigger.value(0), trigger.value(1), trigger.value(2))
            && !isAnalyticsTallyTrigger(trigger.value(0), trigger.value(1), trigger.value(2)))
            refuse(notOurs(QStringLiteral("it holds a trigger this program does not make.")));
    }
}

QString stagedRestorePath(const QString &database)
{
    return database + QStringLiteral(".restoring");
}

QString keptDatabasePath(const QString &database)
{
    return database + QStringLiteral(".before-restore");
}

QString journalPath(const QString &database)
{
    return database + QStringLiteral("-journal");
}

QString restoreCopyPath(const QString &database)
{
    return database + QStringLiteral(".restoring-copy");
}

void removeRestoreLeftovers(const QString &database)
{
    for (const QString &file : {stagedRestorePath(database), restoreCopyPath(database)}) {
        QFile::remove(journalPath(file));
        QFile::remove(file);
    }
}

namespace {

QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1));
}

// Room a restore of `bytes` needs in the data folder: the copy and the
// database rebuilt from it stand side by side, and the live database keeps
// some room to go on writing.
qint64 roomNeeded(qint64 bytes)
{
    constexpr qint64 kMargin = qint64(64) << 20;
    return 2 * bytes + kMargin;
}

[[noreturn]] void refuseNoRoom(qint64 bytes, qint64 available)
{
    refuse(QStringLiteral("There is not enough free space in the data folder to restore this backup: it needs about "
                          "%1 and %2 is free. Free some space and try again.")
               .arg(megabytes(roomNeeded(bytes)), megabytes(qMax<qint64>(available, 0))));
}

// Copies the chosen file to `copy`, readable by its owner only. A file too
// big for the data folder is refused before a byte is written, and what is
// written is counted as it goes, so a file that grows meanwhile (or claims a
// size its holes do not show) cannot fill the disk.
void copyPrivately(const QString &source, const QString &copy)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("The selected file cannot be read: %1").arg(in.errorString()));
    QStorageInfo folder(QFileInfo(copy).absolutePath());
    folder.refresh();
    const qint64 available = folder.isValid() ? folder.bytesAvailable() : -1;
    if (available >= 0 && roomNeeded(in.size()) > available)
        refuseNoRoom(in.size(), available);
    makeOwnerOnlyFile(copy);
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        refuse(QStringLiteral("The backup cannot be copied into the data folder: %1").arg(out.errorString()));
    constexpr qint64 kChunk = 1 << 20;
    qint64 written = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            refuse(QStringLiteral("The selected file cannot be read: %1").arg(in.errorString()));
        written += chunk.size();
        if (available >= 0 && roomNeeded(written) > available) {
            out.close();
            QFile::remove(copy);
            refuseNoRoom(written, available);
        }
        if (out.write(chunk) != chunk.size())
            refuse(QStringLiteral("The backup cannot be copied into the data folder: %1").arg(out.errorString()));
    }
    if (!out.flush())
        refuse(QStringLiteral("The backup cannot be copied into the data folder: %1").arg(out.errorString()));
    out.close();
    if (out.size() != in.size())
        refuse(QStringLiteral("The backup was not copied whole into the data folder."));
}

// Nothing named by a file's schema (a function in a default, a check or an
// index) runs unless SQLite knows it to be harmless.
void distrustSchema(Connection &c)
{
    sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// A failure of the file's own making becomes a sentence for the user; a
// failure of the disk stays as it is.
[[noreturn]] void refuseShape(const SqliteException &e)
{
    if (const auto *unusable = dynamic_cast<const UnusableFileException *>(&e)) {
        if (unusable->file().reason == UnusableFile::Reason::damaged)
            refuse(damaged(unusable->file().detail));
        refuse(notOurs(QStringLiteral("it was made by another program.")));
    }
    const int primary = e.code() & 0xff;
    if (primary == SQLITE_ERROR || primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH
        || primary == SQLITE_AUTH)
        refuse(notOurs(QStringLiteral("its tables are not as this program makes them.")));
    throw e;
}

// Brings the copy up to the current version with the program's own upgrade.
// The copy holds no code of its own by now, so only the upgrade runs.
void upgradeCopy(const QString &copy)
{
    Connection c(copy);
    distrustSchema(c);
    const Migration upgradeOnly{[](Connection &, int, int) { refuse(notOurs(QStringLiteral("it was made by another program."))); },
                                upgradeSchema, nullptr};
    try {
        runMigration(c, upgradeOnly);
    } catch (const SqliteException &e) {
        refuseShape(e);
    }
}

// Where the numbers of a table numbered by AUTOINCREMENT go on from after a
// restore: this database's counter, so a number it handed out is not given
// again. A counter with no room left after it (a damaged file's) starts
// again from nothing rather than stop every later write.
qint64 numberingStart(const QHash<QString, qint64> &live, const QString &table, qint64 rows)
{
    constexpr qint64 kRoomKept = qint64(1) << 32;
    const qint64 counter = std::max<qint64>(0, live.value(table, 0));
    return counter > std::numeric_limits<qint64>::max() - kRoomKept - rows ? 0 : counter;
}

// What `table` holds in the attached file, column by column in the current
// shape; a column the program needs and the file lacks refuses the file.
// The rows of a table numbered by AUTOINCREMENT (the queue) take new
// numbers after `live`'s counter, in the order of their old ones: their
// numbers mean nothing outside the file, and one near the end of the range
// would leave no number for the next write.
void copyRows(Connection &c, const TableDescription &table, const QHash<QString, qint64> &live)
{
    const QueryResult present =
        c.run(QStringLiteral("SELECT name FROM pragma_table_info(?1, 'restored')"), {table.sqlName});
    if (present.rows.empty())
        return;  // a table of a later version than the file: left empty
    QSet<QString> columns;
    for (const auto &row : present.rows)
        columns.insert(readText(row.front()));
    QString numbered;
    QStringList names;
    QStringList values;
    for (const ColumnSpec &col : table.columns) {
        if (!columns.contains(col.sqlName))
            refuse(notOurs(QStringLiteral("its %1 table has no %2 column.").arg(table.sqlName, col.sqlName)));
        if (col.defaultValue.type == ColumnDefault::AutoIncrement) {
            numbered = col.quoted();
            continue;
        }
        names << col.quoted();
        if (!col.nullable && col.defaultValue.type == ColumnDefault::Literal)
            values << QStringLiteral("COALESCE(%1, %2)").arg(col.quoted(), sqlLiteral(col.defaultValue.literal));
        else
            values << col.quoted();
    }
    if (!numbered.isEmpty()) {
        const QueryResult count = c.run(QStringLiteral("SELECT count(*) FROM restored.%1").arg(table.quoted()));
        const qint64 start = numberingStart(live, table.sqlName, readInteger(count.rows.front().front()));
        c.run(QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = ?1"), {table.sqlName});
        c.run(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?1, ?2)"), {table.sqlName, start});
        c.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM restored.%1 ORDER BY %4;")
                   .arg(table.quoted(), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), numbered));
        return;
    }
    // Rows keep their row numbers: lists that show rows in the order they
    // were written sort by them.
    names.prepend(QStringLiteral("rowid"));
    values.prepend(QStringLiteral("rowid"));
    c.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM restored.%1;")
               .arg(table.quoted(), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
}

// The live database's counters of handed-out numbers (sqlite_sequence), by
// table. A database that cannot be read (none yet, or the damaged one the
// backup is to replace) gives what it can: the copied rows' own numbers
// then stand alone.
QHash<QString, qint64> liveSequences(const QString &database)
{
    QHash<QString, qint64> counters;
    if (!QFileInfo::exists(database))
        return counters;
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(QFileInfo(database).absoluteFilePath());
    const int opened = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closing(db, sqlite3_close);
    if (opened != SQLITE_OK)
        return counters;
    // The program may be writing meanwhile: wait for its commit.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, seq FROM sqlite_sequence", -1, &statement, nullptr) != SQLITE_OK)
        return counters;  // no table has handed out a number yet
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const QString table = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        counters[table] = qMax(counters.value(table), sqlite3_column_int64(statement, 1));
    }
    sqlite3_finalize(statement);
    return counters;
}

// The schema as SQLite keeps it, one line per part, spaces made one.
QStringList schemaOf(Connection &c)
{
    QStringList parts;
    const QueryResult rows = c.run(
        QStringLiteral("SELECT type, name, tbl_name, sql FROM main.sqlite_master ORDER BY type, name"));
    for (const auto &row : rows.rows) {
        parts << QStringLiteral("%1 %2 %3 %4")
                     .arg(readText(row.at(0)), readText(row.at(1)), readText(row.at(2)),
                          isNull(row.at(3)) ? QString() : readText(row.at(3)).simplified());
    }
    return parts;
}

// Makes `staged` a new database of the current version holding the rows of
// the upgraded copy: every table, index and trigger is this program's own.
void buildFromCopy(const QString &copy, const QString &staged, const QHash<QString, qint64> &live)
{
    makeOwnerOnlyFile(staged);
    Connection c(staged);
    distrustSchema(c);
    c.run(QStringLiteral("ATTACH DATABASE ?1 AS restored"), {QFileInfo(copy).absoluteFilePath()});
    c.begin();
    try {
        createAllTables(c);
        for (const TableDescription *table : schemaTables())
            copyRows(c, *table, live);
        createAllIndexes(c);
        c.setUserVersion(kSchemaVersion);
        c.commit();
    } catch (const SqliteException &e) {
        c.rollback();
        refuseShape(e);
    } catch (...) {
        c.rollback();
        throw;
    }
    c.exec(QStringLiteral("DETACH DATABASE restored;"));

    // By its making it is the shape of a new database; this holds the
    // making to it.
    Connection fresh(QStringLiteral(":memory:"));
    createAllTables(fresh);
    createAllIndexes(fresh);
    if (schemaOf(c) != schemaOf(fresh))
        refuse(QStringLiteral("The backup could not be given this program's shape."));
}

} // namespace

QString stageRestoreFile(const QString &source, const QString &database, const RestoreFault &fault)
{
    const QString staged = stagedRestorePath(database);
    const QString copy = restoreCopyPath(database);
    removeRestoreLeftovers(database);
    try {
        if (fault)
            fault(RestoreStep::stage);
        checkHeader(source);
        copyPrivately(source, copy);
        // Every later check reads the copy: the chosen file may change meanwhile.
        checkRestoreFile(copy, QFileInfo(source).absoluteFilePath());
        upgradeCopy(copy);
        buildFromCopy(copy, staged, liveSequences(database));
        QFile::remove(copy);
        QFile::remove(journalPath(copy));
    } catch (...) {
        removeRestoreLeftovers(database);
        throw;
    }
    return staged;
}

void replaceDatabaseFile(const QString &staged, const QString &database, const RestoreFault &fault)
{
    const QString kept = keptDatabasePath(database);
    const auto step = [&fault](RestoreStep at) {
        if (fault)
            fault(at);
    };
    std::error_code error;
    bool replaced = false;
    try {
        // A journal left by an interrupted write belongs to the old file.
        step(RestoreStep::journal);
        const QString journal = journalPath(database);
        if (QFileInfo::exists(journal) && !QFile::remove(journal))
            refuse(QStringLiteral("The old journal file %1 cannot be removed.").arg(QDir::toNativeSeparators(journal)));

        step(RestoreStep::keep);
        const bool hadDatabase = QFileInfo::exists(database);
        if (QFileInfo::exists(kept) && !QFile::remove(kept))
            refuse(QStringLiteral("The earlier copy %1 cannot be replaced.").arg(QDir::toNativeSeparators(kept)));
        if (hadDatabase) {
            // A second name for the same file: the database stays in place
            // until the rename below swaps it in one step.
            std::filesystem::create_hard_link(fsPath(database), fsPath(kept), error);
            if (error && !QFile::copy(database, kept))
                fail(QStringLiteral("The current data cannot be kept aside"), error);
        }

        step(RestoreStep::replace);
        std::filesystem::rename(fsPath(staged), fsPath(database), error);
        if (error)
            fail(QStringLiteral("The backup cannot be put in place"), error);
        replaced = true;

        step(RestoreStep::sync);
        syncFolder(database);
    } catch (...) {
        if (replaced && QFileInfo::exists(kept)) {
            std::error_code ignored;
            std::filesystem::rename(fsPath(kept), fsPath(database), ignored);
        } else {
            QFile::remove(staged);
        }
        throw;
    }
}

} // namespace qv::db
