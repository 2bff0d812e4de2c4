#include "services/backup_service.h"

#include "core/database/app_database.h"
#include "core/utils/clock.h"
#include "core/utils/data_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace qv {

BackupService::BackupService(db::AppDatabase *database, QString folder)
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
    if (!QDir().mkpath(_folder))
        throw std::runtime_error("The folder for the backup cannot be made.");
    const QString target = QDir(_folder).filePath(db::backupFileName(Clock::now().toLocalTime()));
    // VACUUM INTO writes only into a missing or empty file.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw std::runtime_error("An earlier backup of the same second cannot be replaced.");
    // One statement outside any transaction, queued after the writes before it.
    db::Statement statement{QStringLiteral("VACUUM INTO ?"), {db::SqlValue(target)}, {}, db::WriteKind::None};
    auto writing = _database->run(std::move(statement));
    co_await std::move(writing);
    co_return target;
}

QCoro::Task<> BackupService::importBackup(QString path)
{
    const QFileInfo chosen(path);
    if (!chosen.exists() || !chosen.isFile())
        throw std::runtime_error("Selected backup file not found.");
    const QString lower = path.toLower();
    if (!lower.endsWith(QLatin1String(".sqlite")) && !lower.endsWith(QLatin1String(".db")))
        throw std::runtime_error("Invalid file format. Please select a .sqlite or .db file.");
    db::checkRestoreFile(path);

    const QString target = getDBPath();
    const QString staged = db::stageRestoreFile(path, target, _fault);
    auto closing = _database->close();
    co_await std::move(closing);
    db::replaceDatabaseFile(staged, target, _fault);
}

} // namespace qv
