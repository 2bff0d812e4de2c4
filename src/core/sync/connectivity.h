#pragma once

#include <QObject>

namespace qv::sync {

// What the platform says about the network after a change. Only None has a
// meaning for the sync: every other kind means "reachable again, or another
// network".
enum class ConnectivityResult { None, Local, Online, Unknown };

// The platform's stream of connectivity changes, behind an interface tests
// can drive.
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ConnectivityMonitor() override = default;

Q_SIGNALS:
    void changed(qv::sync::ConnectivityResult result);
};

// QNetworkInformation's reachability and transport medium, followed from a
// moment after it is made. Without a backend on this system it reports
// nothing.
class NetworkInformationMonitor : public ConnectivityMonitor {
    Q_OBJECT
public:
    explicit NetworkInformationMonitor(QObject *parent = nullptr);

private:
    void follow();
};

// A monitor whose changes are sent by hand (tests, and systems without a
// connectivity backend).
class ManualConnectivity : public ConnectivityMonitor {
    Q_OBJECT
public:
    using ConnectivityMonitor::ConnectivityMonitor;
    void report(ConnectivityResult result) { Q_EMIT changed(result); }
};

} // namespace qv::sync
