/*
 * Checks whether a link's scheme has a registered app by asking xdg-mime, counting http and https
 * as handled without asking, and opens links through QDesktopServices. launchUrl reads the
 * launcher from the provider container and rejects invalid or scheme-less links. It then checks
 * for a handler before opening, and reports the first failing step in whyNot.
 */
#include "widgets/url_launcher.h"

#include <QDesktopServices>
#include <QProcess>

namespace qv::ui {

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
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    // A query still running after three seconds counts as no handler; it is killed and given half
    // a second more to exit.
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(500);
        return false;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    // xdg-mime prints the handler's desktop file when one exists, so any non-blank output means a
    // handler is registered.
    return !QString::fromUtf8(query.readAllStandardOutput()).trimmed().isEmpty();
}

bool SystemUrlLauncher::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

const state::Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider{
    "urlLauncherProvider", [](state::Ref) { return std::shared_ptr<UrlLauncher>(std::make_shared<SystemUrlLauncher>()); },
    state::Lifetime::KeepAlive};

bool launchUrl(state::ProviderContainer &container, const QUrl &url, QString *whyNot)
{
    const std::shared_ptr<UrlLauncher> launcher = container.read(urlLauncherProvider);
    // Lower-cased so that "HTTPS:" links pass the web check too.
    const QString scheme = url.scheme().toLower();
    // An empty scheme would ask xdg-mime about "x-scheme-handler/" itself.
    if (!url.isValid() || scheme.isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral("The link is not valid.");
        return false;
    }
    if (!launcher->hasHandler(scheme)) {
        if (whyNot)
            *whyNot = QStringLiteral("This computer has no app for %1: links.").arg(scheme);
        return false;
    }
    if (!launcher->open(url)) {
        if (whyNot)
            *whyNot = QStringLiteral("The system did not open the link.");
        return false;
    }
    return true;
}

} // namespace qv::ui
