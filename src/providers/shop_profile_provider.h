#pragma once

#include "core/database/tables/shop_settings.h"
#include "core/shop/shop_profile.h"
#include "core/state/container.h"
#include "providers/synced_write_notifier.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <array>
#include <optional>

namespace qv {

// One picture of the profile as the screen holds it: a file picked since
// the screen opened (empty: none) and the stored path or address (null:
// none, or removed).
struct ShopImageChoice {
    QString picked;
    std::optional<QString> stored;
};
using ShopImageChoices = std::array<ShopImageChoice, 3>;

// Saves the signed-in business's shop profile and finds its short ID.
// Offline, a picked picture is copied into the data folder and nothing is
// queued; in the cloud, it is uploaded to the "shop_logos" bucket and the
// save queues a hand-built payload with the row. Its state: idle (data),
// saving (loading) or the last save's failure (error).
class ShopProfileNotifier : public SyncedWriteNotifier {
public:
    ShopProfileNotifier(db::AppDatabase *database, state::Ref ref);

    // The ID employees sign in with: offline the business id's first 8
    // characters upper-cased, in the cloud the backend's "business_id" of
    // the business. None without a business, or when the backend has none
    // or cannot be asked (logged).
    QCoro::Task<std::optional<QString>> fetchShortBusinessId();

    // Stores the pictures (logo, GCash QR, Maya QR), then inserts the
    // business's row with the trimmed texts and the pictures' paths, or
    // updates in it only the fields and pictures that differ from what the
    // form opened with (`opened`, `openedImages`: the stored paths it
    // showed), pending; nothing when none differs. In the cloud it queues
    // the payload: the whole row for a new row ("CREATE"), else only what
    // the update wrote ("UPDATE"), so another computer's change of the rest
    // stands. A failed upload fails the save before the row is written.
    // Gives the row as stored.
    QCoro::Task<db::ShopSetting> save(shop::ShopProfileForm form, ShopImageChoices images,
                                      shop::ShopProfileForm opened, shop::ShopImagePaths openedImages);

private:
    QCoro::Task<std::optional<QString>> storeImage(shop::ShopImage image, ShopImageChoice choice, QString businessId,
                                                   bool offline);

    state::Ref _ref;
};

extern const state::NotifierProvider<ShopProfileNotifier> shopProfileNotifierProvider;

} // namespace qv
