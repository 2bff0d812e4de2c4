#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qv::test {

// Gives the whole test program a home of its own before Qt starts. Libraries
// the screens pull in write there on their own (the media framework keeps a
// plugin registry under the cache folder, the sound client a link under the
// config folder), and no test may touch the real home. The runtime folder
// moves too, so no test reaches the desktop's sound or session services.
class PrivateHome {
public:
    PrivateHome()
    {
        if (!_dir.isValid())
            return;
        const QDir home(_dir.path());
        const auto place = [&](const char *variable, const QString &folder) {
            home.mkpath(folder);
            qputenv(variable, home.filePath(folder).toUtf8());
        };
        place("HOME", QStringLiteral("."));
        place("XDG_CONFIG_HOME", QStringLiteral(".config"));
        place("XDG_CACHE_HOME", QStringLiteral(".cache"));
        place("XDG_DATA_HOME", QStringLiteral(".local/share"));
        place("XDG_STATE_HOME", QStringLiteral(".local/state"));
        place("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
    }
    PrivateHome(const PrivateHome &) = delete;
    PrivateHome &operator=(const PrivateHome &) = delete;

private:
    QTemporaryDir _dir;
};

} // namespace qv::test
