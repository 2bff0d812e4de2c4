#include "core/sync/connectivity.h"

#include <QLoggingCategory>
#include <QNetworkInformation>
#include <QTimer>

Q_LOGGING_CATEGORY(lcConnectivity, "qv.sync.connectivity", QtInfoMsg)

namespace qv::sync {

namespace {
ConnectivityResult resultOf(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
        return ConnectivityResult::None;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        return ConnectivityResult::Local;
    case QNetworkInformation::Reachability::Online:
        return ConnectivityResult::Online;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return ConnectivityResult::Unknown;
}
} // namespace

NetworkInformationMonitor::NetworkInformationMonitor(QObject *parent)
    : ConnectivityMonitor(parent)
{
    // Loading the backend can mean a plugin and a D-Bus round trip: kept out
    // of the way of the window's first picture at start.
    constexpr int kFollowAfterMs = 250;
    QTimer::singleShot(kFollowAfterMs, this, [this] { follow(); });
}

void NetworkInformationMonitor::follow()
{
    // Qt keeps one instance per process; loading it again is harmless.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) {
        qCInfo(lcConnectivity) << "No network information backend; connectivity changes are not followed";
        return;
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return;
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { Q_EMIT changed(resultOf(reachability)); });
    // A move from one network to another while reachable counts as a change too.
    connect(info, &QNetworkInformation::transportMediumChanged, this, [this, info](auto) {
        const ConnectivityResult result = resultOf(info->reachability());
        if (result != ConnectivityResult::None)
            Q_EMIT changed(result);
    });
}

} // namespace qv::sync
