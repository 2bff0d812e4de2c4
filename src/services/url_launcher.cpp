#include "services/url_launcher.h"

#include <QDesktopServices>
#include <QProcess>

namespace qv {

namespace {

// Web links open in a browser, which every desktop has; only the other
// schemes depend on an app being registered for them.
bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

bool SystemUrlLauncher::hasHandler(const QString &scheme)
{
    if (isWebScheme(scheme))
        return true;
    // A local folder opens in the file manager, registered for folders
    // rather than for the file: scheme.
    const QString mimeType = scheme == QLatin1String("file") ? QStringLiteral("inode/directory")
                                                               : QStringLiteral("x-scheme-handler/") + scheme;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(500);
        return false;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    return !QString::fromUtf8(query.readAllStandardOutput()).trimmed().isEmpty();
}

bool SystemUrlLauncher::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace qv
