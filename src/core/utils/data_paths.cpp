/*
 * Works out where the database and preferences live. A non-empty QUORVANE_DATA_DIR puts both in
 * that folder; otherwise the database goes in the documents folder and preferences in the
 * platform's per-user store.
 */
#include "core/utils/data_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv {

QString dataDir()
{
    const QString overridden = qEnvironmentVariable("QUORVANE_DATA_DIR");
    if (!overridden.isEmpty())
        return QDir(overridden).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString databasePath() { return QDir(dataDir()).absoluteFilePath(QStringLiteral("quorvane.sqlite")); }

std::unique_ptr<QSettings> openPreferences()
{
    // This tests the same variable dataDir reads, so an override always gives an INI file there.
    if (!qEnvironmentVariable("QUORVANE_DATA_DIR").isEmpty()) {
        return std::make_unique<QSettings>(QDir(dataDir()).absoluteFilePath(QStringLiteral("preferences.ini")),
                                           QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QStringLiteral("Quorvane"), QStringLiteral("Quorvane"));
}

void makeOwnerOnlyFile(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    // Only a missing file is created, so an existing file keeps its contents; permissions are set
    // in both cases.
    if (!info.exists()) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace qv
