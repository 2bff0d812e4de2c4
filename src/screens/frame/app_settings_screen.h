#pragma once

#include "core/state/container.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;

namespace qv::ui {

struct AppSettingsOptions {
    // Asks the system to open an address in its browser; false when it did
    // not open. By default the desktop's link launcher.
    std::function<bool(const QUrl &)> openUrl;
    // The download and web pages; by default the preferences' "downloadPageUrl"
    // and "websiteUrl", else the product site's pages.
    QString downloadUrl;
    QString websiteUrl;
};

// The download and web page addresses as configured.
QString configuredDownloadUrl();
QString configuredWebsiteUrl();

// The theme choice, the two links and the version.
class AppSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AppSettingsScreen(state::ProviderContainer &container, AppSettingsOptions options = {},
                               QWidget *parent = nullptr);
    ~AppSettingsScreen() override;

    void downloadApk();
    void goToWebsite();

private:
    void openPage(const QString &address, const QString &failure);

    state::ProviderContainer &_container;
    AppSettingsOptions _options;
    QButtonGroup *_modes;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
