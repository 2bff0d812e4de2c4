#pragma once

#include "core/utils/preference_keys.h"

#include <QString>
#include <QUrl>
#include <QList>

namespace qv::backend {

// Where the hosted backend lives and how patiently we talk to it. The project
// URL and the anonymous key are settings: environment variables win over the
// preferences file, and nothing is built in.
struct BackendConfig {
    // Environment variables and preferences keys that hold the two settings.
    static constexpr const char *urlEnvVar = "QUORVANE_BACKEND_URL";
    static constexpr const char *keyEnvVar = "QUORVANE_BACKEND_KEY";
    static constexpr const char *urlPreference = preferenceKeys::backendUrl.name;
    static constexpr const char *keyPreference = preferenceKeys::backendKey.name;

    QUrl baseUrl;     // e.g. https://project.example.co (no trailing path)
    QString anonKey;  // the project's anonymous API key

    int requestTimeoutMs = 15000;  // every REST, auth and rpc request
    int uploadTimeoutMs = 60000;   // storage uploads
    int refreshMarginSecs = 60;    // refresh this long before the token expires
    bool autoRefresh = true;       // refresh on a timer, not only on demand
    bool persistSession = true;    // keep the session in the preferences store

    int realtimeHeartbeatMs = 25000;
    int realtimeJoinTimeoutMs = 10000;
    QList<int> realtimeReconnectDelaysMs{1000, 2000, 5000, 10000};

    bool isConfigured() const;

    // The settings from QUORVANE_BACKEND_URL / QUORVANE_BACKEND_KEY, each
    // falling back to the preferences keys "backendUrl" / "backendKey".
    static BackendConfig fromSettings();
};

} // namespace qv::backend
