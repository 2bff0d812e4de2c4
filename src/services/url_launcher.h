#pragma once

#include <QString>
#include <QUrl>


namespace qv {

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

} // namespace qv
