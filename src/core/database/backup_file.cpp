#include "core/database/backup_file.h"

#include "core/database/migration.h"
#include "core/database/schema.h"
#include "core/database/sql_value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>
#include <sqlite3.h>

#include <filesystem>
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

    // The rows of one column of `sql`; a failure is named as damage.
    QStringList column(const char *sql) const
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            refuse(damaged(error()));
        QStringList values;
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            refuse(damaged(error()));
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

void checkRestoreFile(const QString &path)
{
    checkHeader(path);

    ReadOnlyFile file;
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (sqlite3_open_v2(name.constData(), &file.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        refuse(damaged(file.error()));
    const QStringList check = file.column("PRAGMA quick_check");
    if (check != QStringList{QStringLiteral("ok")})
        refuse(damaged(check.value(0)));

    const int version = file.column("PRAGMA user_version").value(0).toInt();
    if (version > kSchemaVersion)
        throw SqliteException(SQLITE_CANTOPEN, newerFileMessage(QFileInfo(path).absoluteFilePath()));
    if (version < 1)
        refuse(notOurs(QStringLiteral("it was made by another program.")));

    const QStringList listed = file.column("SELECT name FROM sqlite_master WHERE type = 'table'");
    const QSet<QString> tables(listed.begin(), listed.end());
    for (const QString &table : baseTables()) {
        if (!tables.contains(table))
            refuse(notOurs(QStringLiteral("it has no %1 table.").arg(table)));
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

QString stageRestoreFile(const QString &source, const QString &database, const RestoreFault &fault)
{
    const QString staged = stagedRestorePath(database);
    QFile::remove(staged);
    try {
        if (fault)
            fault(RestoreStep::stage);
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            refuse(QStringLiteral("The selected file cannot be read: %1").arg(in.errorString()));
        QFile out(staged);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            refuse(QStringLiteral("The backup cannot be copied into the data folder: %1").arg(out.errorString()));
        constexpr qint64 kChunk = 1 << 20;
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(kChunk);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                refuse(QStringLiteral("The selected file cannot be read: %1").arg(in.errorString()));
            if (out.write(chunk) != chunk.size())
                refuse(QStringLiteral("The backup cannot be copied into the data folder: %1").arg(out.errorString()));
        }
        if (!out.flush())
            refuse(QStringLiteral("The backup cannot be copied into the data folder: %1").arg(out.errorString()));
#ifdef Q_OS_UNIX
        if (::fsync(out.handle()) != 0)
            refuse(QStringLiteral("The backup could not be saved to the disk."));
#endif
        out.close();
        if (out.size() != in.size())
            refuse(QStringLiteral("The backup was not copied whole into the data folder."));
    } catch (...) {
        QFile::remove(staged);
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
