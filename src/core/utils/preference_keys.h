#pragma once

// Every key of the preferences store with the value it reads as when unset.
// The key names are what existing preference files hold: never rename one.

#include <QString>

#include <array>

namespace qv {

struct PreferenceKey {
    const char *name;
    const char *fallback;

    QString key() const { return QString::fromLatin1(name); }
    QString defaultValue() const { return QString::fromLatin1(fallback); }
};

namespace preferenceKeys {
// "light", "dark" or "system".
inline constexpr PreferenceKey themeMode{"themeMode", "light"};
// The hosted backend's address and key; the environment wins over them.
inline constexpr PreferenceKey backendUrl{"backendUrl", ""};
inline constexpr PreferenceKey backendKey{"backendKey", ""};
// The signed-in backend session with the address that issued it (JSON).
inline constexpr PreferenceKey backendSession{"backendSession", ""};
// The pages the app settings open.
inline constexpr PreferenceKey downloadPageUrl{"downloadPageUrl", "https://quorvane.app/download-quorvane.html"};
inline constexpr PreferenceKey websiteUrl{"websiteUrl", "https://quorvane.app/view/"};
// Where an address is looked up on a map (an http or https address).
inline constexpr PreferenceKey mapsSearchHost{"mapsSearchHost", "https://www.google.com"};

inline constexpr std::array all{themeMode, backendUrl, backendKey, backendSession, downloadPageUrl, websiteUrl,
                                mapsSearchHost};
} // namespace preferenceKeys

// The stored text of `key`, trimmed; its default when unset or blank.
QString preferenceText(const PreferenceKey &key);

} // namespace qv
