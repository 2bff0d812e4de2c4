/*
 * Builds the backend's URL and anonymous key from environment variables, filling whichever is
 * blank from the preferences store, and judges whether the result is usable: an http or https URL
 * with a host, plus a non-empty key.
 */
#include "core/backend/backend_config.h"

#include "core/utils/data_paths.h"

namespace qv::backend {

bool BackendConfig::isConfigured() const
{
    return baseUrl.isValid() && !baseUrl.host().isEmpty()
        && (baseUrl.scheme() == QLatin1String("http") || baseUrl.scheme() == QLatin1String("https"))
        && !anonKey.isEmpty();
}

BackendConfig BackendConfig::fromSettings()
{
    BackendConfig config;
    QString url = qEnvironmentVariable(urlEnvVar).trimmed();
    QString key = qEnvironmentVariable(keyEnvVar).trimmed();
    if (url.isEmpty() || key.isEmpty()) {
        const auto prefs = qv::openPreferences();
        if (url.isEmpty())
            url = prefs->value(QLatin1String(urlPreference)).toString().trimmed();
        if (key.isEmpty())
            key = prefs->value(QLatin1String(keyPreference)).toString().trimmed();
    }
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    config.baseUrl = QUrl(url, QUrl::StrictMode);
    config.anonKey = key;
    return config;
}

} // namespace qv::backend
