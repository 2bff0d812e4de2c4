#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace qv {

// The folder that holds the database and, when overridden, the preferences.
// QUORVANE_DATA_DIR wins over the user's documents folder.
QString dataDir();

// Absolute path of "quorvane.sqlite" in the data folder.
QString databasePath();

// The small key-value preferences store. With QUORVANE_DATA_DIR set it is an
// INI file beside the database, so tests never touch the user's own settings.
std::unique_ptr<QSettings> openPreferences();

// Creates the file (and its folder) if missing and makes it readable and
// writable by its owner only, before anything secret is written to it.
void makeOwnerOnlyFile(const QString &path);

} // namespace qv
