#pragma once

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace qv::shop {

// The three pictures of the shop profile, in the order a save handles them.
enum class ShopImage { logo, gcashQr, mayaQr };

struct ShopImageKind {
    ShopImage image;
    const char *label;       // the tile's caption
    const char *key;         // names the tile and its menu
    const char *storageKind; // file name part offline, bucket folder in the cloud
    const char *payloadKey;  // column of the backend table
};

const std::array<ShopImageKind, 3> &shopImageKinds();
const ShopImageKind &shopImageKind(ShopImage image);

// The nine texts of the form as typed.
struct ShopProfileForm {
    QString shopName;
    QString address;
    QString phone;
    QString currency;
    QString currencySymbol;
    QString receiptHeader;
    QString receiptFooter;
    QString gcashNumber;
    QString mayaNumber;
};

// The texts as stored: all trimmed, the shop name on one line; a blank
// address, phone or receipt header is null, any other blank field is stored
// as the empty text.
struct ShopProfileValues {
    QString shopName;
    std::optional<QString> address;
    std::optional<QString> phone;
    QString currency;
    QString currencySymbol;
    std::optional<QString> receiptHeader;
    QString receiptFooter;
    QString gcashNumber;
    QString mayaNumber;

    bool operator==(const ShopProfileValues &) const = default;
};

ShopProfileValues shopProfileValues(const ShopProfileForm &form);

// The stored values of logo, GCash QR and Maya QR (null: no picture).
using ShopImagePaths = std::array<std::optional<QString>, 3>;

// The map queued for the backend's shop settings table, keys in the
// backend's snake case and in a fixed order; `created_at` only for a
// create. Times are local ISO-8601 text with milliseconds and no zone.
nlohmann::ordered_json shopProfilePayload(QLatin1String operation, const QString &id, const QString &businessId,
                                          const ShopProfileValues &values, const ShopImagePaths &images,
                                          const QDateTime &now);

// The ID employees type at sign-in on a computer without the backend: the
// business id's first 8 characters, upper-cased.
QString offlineShortBusinessId(const QString &businessId);

// Where a picked picture is copied offline: "<folder>/<business>_<kind>.jpg".
QString offlineImagePath(const QString &folder, const QString &businessId, const ShopImage image);

// Whether `path` is an earlier offline copy that a new copy to `target`
// replaces: a file in `folder` named exactly "<businessId>_<kind>.jpg" for
// this image, other than the target, that exists. A name that only ends in
// the kind ("family_logos.jpg") may be anyone's file: nothing else is ever
// deleted by a save.
bool isReplacedImageCopy(const QString &path, const QString &folder, const QString &target,
                         const QString &businessId, ShopImage image);

// Copies a picked picture to its offline place in `folder`, replacing the
// file there, and deletes the replaced earlier copy at `stored` (a failed
// deletion is ignored). Gives the copy's path; when the copy fails, logs it
// and gives `picked` itself.
QString copyImageForOffline(const QString &folder, const QString &businessId, const ShopImage image,
                            const QString &picked, const std::optional<QString> &stored);

// The object path of an upload: "<kind>/<business>_<epoch ms>.jpg".
QString uploadObjectPath(const ShopImage image, const QString &businessId, qint64 msecsSinceEpoch);

} // namespace qv::shop
