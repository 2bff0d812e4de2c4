#include "services/backup_service.h"

#include "core/database/app_database.h"
#include "core/utils/clock.h"
#include "core/utils/data_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <functional>

#include <stdexcept>

namespace qv {

BackupService::BackupService(db::AppDatabase *database, std::function<QString()> folder)
    : _database(database)
    , _folder(std::move(folder))
{
}

QString BackupService::getDBPath() const
{
    return databasePath();
}

bool BackupService::databaseClosed() const
{
    return _database->isClosed();
}

QCoro::Task<QString> BackupService::exportBackup()
{
    if (!QFileInfo::exists(getDBPath()))
        throw std::runtime_error("Database file not found.");
    const QString folder = _folder ? _folder() : QString();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw std::runtime_error("The folder for the backup cannot be made.");
    const QString target = QDir(folder).filePath(db::backupFileName(Clock::now().toLocalTime()));
    // VACUUM INTO writes only into a missing or empty file.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw std::runtime_error("An earlier backup of the same second cannot be replaced.");
    // Made empty and private first: the copy holds every customer and the
    // users' PIN hashes, and VACUUM INTO keeps the mode of the file it fills.
    makeOwnerOnlyFile(target);
    // One statement outside any transaction, queued after the writes before it.
    db::Statement statement{QStringLiteral("VACUUM INTO ?"), {db::SqlValue(target)}, {}, db::WriteKind::None};
    auto writing = _database->run(std::move(statement));
    co_await std::move(writing);
    co_return target;
}

namespace {

// The result of work done off the UI thread; the failure travels back by
// hand, as QFuture carries only QExceptions.
struct Outcome {
    QString value;
    std::exception_ptr failure;
};

QFuture<Outcome> offTheUiThread(std::function<QString()> work)
{
    return QtConcurrent::run([work = std::move(work)] {
        try {
            return Outcome{work(), nullptr};
        } catch (...) {
            return Outcome{QString(), std::current_exception()};
        }
    });
}

} // namespace

QCoro::Task<> BackupService::importBackup(QString path)
{
    const QFileInfo chosen(path);
    if (!chosen.exists() || !chosen.isFile())
        throw std::runtime_error("Selected backup file not found.");
    const QString lower = path.toLower();
    if (!lower.endsWith(QLatin1String(".sqlite")) && !lower.endsWith(QLatin1String(".db")))
        throw std::runtime_error("Invalid file format. Please select a .sqlite or .db file.");

    // The checks, the copy and the rebuild read and write the whole file:
    // they run beside the UI, which keeps drawing its spinner.
    const QString target = getDBPath();
    const db::RestoreFault fault = _fault;
    QFuture<Outcome> staging = offTheUiThread([path, target, fault] { return db::stageRestoreFile(path, target, fault); });
    const Outcome staged = co_await staging;
    if (staged.failure)
        std::rethrow_exception(staged.failure);

    auto closing = _database->close();
    co_await std::move(closing);
    QFuture<Outcome> replacing = offTheUiThread([file = staged.value, target, fault] {
        db::replaceDatabaseFile(file, target, fault);
        return QString();
    });
    const Outcome replaced = co_await replacing;
    if (replaced.failure)
        std::rethrow_exception(replaced.failure);
}

} // namespace qv
