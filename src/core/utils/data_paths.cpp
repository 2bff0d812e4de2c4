#include "core/utils/data_paths.h"

#include <QDir>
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
    if (!qEnvironmentVariable("QUORVANE_DATA_DIR").isEmpty()) {
        return std::make_unique<QSettings>(QDir(dataDir()).absoluteFilePath(QStringLiteral("preferences.ini")),
                                           QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QStringLiteral("Quorvane"), QStringLiteral("Quorvane"));
}

} // namespace qv
