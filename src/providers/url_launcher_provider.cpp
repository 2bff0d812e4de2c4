/*
 * Supplies the system launcher as a holder that tests can replace, and opens links through it. The
 * link must be valid, then have a handler for its scheme, then open. The first step that fails
 * becomes the sentence for the user.
 */
#include "providers/url_launcher_provider.h"

namespace qv {

const state::Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider{
    "urlLauncherProvider", [](state::Ref) { return std::shared_ptr<UrlLauncher>(std::make_shared<SystemUrlLauncher>()); },
    state::Lifetime::KeepAlive};

bool launchUrl(state::ProviderContainer &container, const QUrl &url, QString *whyNot)
{
    const std::shared_ptr<UrlLauncher> launcher = container.read(urlLauncherProvider);
    // Lower-cased so that "SMS:" and "sms:" ask for the same handler and name it the same way in
    // the message.
    const QString scheme = url.scheme().toLower();
    // An empty scheme would ask xdg-mime about "x-scheme-handler/" itself.
    if (!url.isValid() || scheme.isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral("The link is not valid.");
        return false;
    }
    // Checked before opening, so a missing app gets its own message that names the scheme.
    if (!launcher->hasHandler(scheme)) {
        if (whyNot)
            *whyNot = QStringLiteral("This computer has no app for %1: links.").arg(scheme);
        return false;
    }
    // Reached only when a handler exists; a false result here means the system refused or failed
    // the open.
    if (!launcher->open(url)) {
        if (whyNot)
            *whyNot = QStringLiteral("The system did not open the link.");
        return false;
    }
    return true;
}

} // namespace qv
