#pragma once

#include "services/url_launcher.h"

#include <QSet>
#include <QUrl>

#include <vector>

namespace qv::test {

// Records the links a screen opens instead of starting the system's apps.
class RecordingUrlLauncher : public UrlLauncher {
public:
    bool hasHandler(const QString &scheme) override { return !missingSchemes.contains(scheme); }
    bool open(const QUrl &url) override
    {
        opened.push_back(url);
        return opens;
    }

    QSet<QString> missingSchemes; // schemes with no app registered
    bool opens = true;            // what open() answers
    std::vector<QUrl> opened;
};

} // namespace qv::test
