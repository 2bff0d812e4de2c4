#pragma once

#include "core/state/container.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace qv::ui {

// Hands tel:, sms:, https: and other links to the system's own apps, behind
// an interface so tests can record what would have opened.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Whether the system has an app registered for the link's scheme.
    virtual bool hasHandler(const QString &scheme) = 0;
    // Asks the system to open the link; false when it refuses.
    virtual bool open(const QUrl &url) = 0;
};

// The desktop's launcher: asks xdg-mime which app handles a scheme and opens
// links through QDesktopServices.
class SystemUrlLauncher : public UrlLauncher {
public:
    bool hasHandler(const QString &scheme) override;
    bool open(const QUrl &url) override;
};

// The launcher every link of the program goes through; tests put a stand-in
// in its place.
extern const state::Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider;

// Opens `url`. On failure returns false and, when `whyNot` is given, fills it
// with a sentence for the user ("This computer has no app for sms: links."
// when nothing handles the scheme).
bool launchUrl(state::ProviderContainer &container, const QUrl &url, QString *whyNot = nullptr);

} // namespace qv::ui
