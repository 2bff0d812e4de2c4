/*
 * Saves the shop profile, its texts and three images, into the business's shop settings row, and
 * queues the change for sync outside an offline session. save first stores each picked image:
 * online it is uploaded to a storage bucket, offline it is copied under the data directory. Then,
 * in one transaction, save updates only the fields that differ from the form as it was opened, or
 * inserts a row when none exists, and queues a create or update payload. fetchShortBusinessId
 * reads the short business id from the backend, or derives it offline, and gives none on any
 * failure.
 */
#include "providers/shop_profile_provider.h"

#include "core/backend/storage_client.h"
#include "core/backend/supabase_client.h"
#include "core/constants/codes.h"
#include "core/database/record_changes.h"
#include "core/database/app_database.h"
#include "core/utils/clock.h"
#include "core/utils/data_paths.h"
#include "core/utils/error_text.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "providers/supabase_provider.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace {

using json = nlohmann::ordered_json;

// The nine texts and three pictures as a change of the row.
db::ShopSettingsCompanion profileFields(const shop::ShopProfileValues &values, const shop::ShopImagePaths &images)
{
    db::ShopSettingsCompanion c;
    c.shopName = values.shopName;
    c.address = values.address;
    c.phone = values.phone;
    c.currency = values.currency;
    c.currencySymbol = values.currencySymbol;
    c.receiptHeader = values.receiptHeader;
    c.receiptFooter = values.receiptFooter;
    c.gcashNumber = std::optional<QString>(values.gcashNumber);
    c.mayaNumber = std::optional<QString>(values.mayaNumber);
    // Slots 0, 1 and 2 go to logoPath, gcashQrPath and mayaQrPath, in that order.
    c.logoPath = images[0];
    c.gcashQrPath = images[1];
    c.mayaQrPath = images[2];
    return c;
}

// The payload of an update: the row's id and business, the columns the
// update wrote, and its time.
json changedPayload(const json &whole, const db::ColumnMap &written)
{
    json payload;
    // A key is kept when it is id, business_id or updated_at, or when its column's index is among
    // the written columns. For example, an update of the phone alone keeps id, business_id,
    // updated_at and the phone's key.
    for (const auto &[key, value] : whole.items()) {
        const int index = db::ShopSetting::shape().indexOfSql(QString::fromStdString(key));
        const bool kept = key == "id" || key == "business_id" || key == "updated_at"
            || std::any_of(written.begin(), written.end(), [&](const auto &column) { return column.first == index; });
        if (kept)
            payload[key] = value;
    }
    return payload;
}

// Everything the transaction body needs, captured by value, so the body reads nothing from the
// notifier.
struct SavePlan {
    QString businessId;
    shop::ShopProfileValues values;
    shop::ShopImagePaths images;
    shop::ShopProfileValues openedValues;
    shop::ShopImagePaths openedImages;
    QDateTime now;
    QString newId;
    // False in an offline session, so that session queues nothing for sync.
    bool queue = false;
};

} // namespace

ShopProfileNotifier::ShopProfileNotifier(db::AppDatabase *database, state::Ref ref)
    : SyncedWriteNotifier(database)
    , _ref(std::move(ref))
{
}

QCoro::Task<std::optional<QString>> ShopProfileNotifier::fetchShortBusinessId()
{
    const AuthState auth = _ref.read(authProvider);
    if (auth.businessId.isEmpty())
        co_return std::nullopt;
    // An offline session derives the id locally and makes no network call.
    if (auth.isOfflineSession)
        co_return shop::offlineShortBusinessId(auth.businessId);
    try {
        backend::SupabaseClient *client = _ref.read(supabaseProvider);
        backend::TableQuery query = client->from(QStringLiteral("businesses"));
        query.select(QStringLiteral("business_id")).eq(QStringLiteral("id"), auth.businessId);
        const std::optional<json> row = co_await query.maybeSingle();
        // A missing row, or a value without a string business_id, gives none rather than a
        // failure.
        if (!row || !row->is_object())
            co_return std::nullopt;
        const auto id = row->find("business_id");
        if (id == row->end() || !id->is_string())
            co_return std::nullopt;
        co_return QString::fromStdString(id->get<std::string>());
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Could not fetch short business ID: ")
                + errorText(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ShopProfileNotifier::storeImage(shop::ShopImage image, ShopImageChoice choice,
                                                                    QString businessId, bool offline)
{
    // With nothing picked, the stored path is kept as it is, which may be none.
    if (choice.picked.isEmpty())
        co_return choice.stored;
    if (offline)
        co_return shop::copyImageForOffline(dataDir(), businessId, image, choice.picked, choice.stored);
    backend::SupabaseClient *client = _ref.read(supabaseProvider);
    // The current time in milliseconds goes into the object path, so each upload gets a fresh
    // path.
    const QString objectPath = shop::uploadObjectPath(image, businessId, Clock::now().toMSecsSinceEpoch());
    const backend::StorageBucket bucket = client->storage().from(QStringLiteral("shop_logos"));
    auto upload = bucket.uploadFile(objectPath, choice.picked);
    co_await std::move(upload);
    // A failed upload throws out of the await above, so no URL is returned for it.
    co_return bucket.publicUrl(objectPath);
}

QCoro::Task<db::ShopSetting> ShopProfileNotifier::save(shop::ShopProfileForm form, ShopImageChoices images,
                                                       shop::ShopProfileForm opened, shop::ShopImagePaths openedImages)
{
    QPointer<ShopProfileNotifier> self(this);
    const AuthState auth = _ref.read(authProvider);
    // Thrown before the loading state is set, so the state stays as it was.
    if (auth.businessId.isEmpty())
        throw std::runtime_error("Business ID not found.");
    SavePlan plan;
    plan.businessId = auth.businessId;
    plan.queue = !auth.isOfflineSession;
    setState(Idle::loading());
    try {
        for (const shop::ShopImageKind &kind : shop::shopImageKinds()) {
            const size_t slot = static_cast<size_t>(kind.image);
            auto stored = storeImage(kind.image, images[slot], plan.businessId, auth.isOfflineSession);
            // Images are stored one at a time in kind order. A failure stops the rest, and uploads
            // already done remain in the bucket.
            plan.images[slot] = co_await std::move(stored);
            // If the notifier is gone, this throw reaches the catch below, which skips setState
            // because self is null.
            if (!self)
                throw std::runtime_error("The shop profile closed before it was saved.");
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            setState(Idle::error(failure));
        // Rethrown so the caller sees the same failure that the state records.
        std::rethrow_exception(failure);
    }
    plan.values = shop::shopProfileValues(form);
    plan.openedValues = shop::shopProfileValues(opened);
    plan.openedImages = openedImages;
    plan.now = Clock::now();
    // Made in advance, but used only when the business has no row yet.
    plan.newId = Ids::uuidV4();
    const db::ShopSettingsTable *table = &_database->shopSettings();
    const db::SelectOptions lookup = db::firstShopSettingsOf(*table, plan.businessId);
    auto body = [plan, lookup, table](db::Transaction &tx) {
        const std::optional<db::ShopSetting> existing = tx.selectFirst<db::ShopSetting>(lookup);
        db::ShopSettingsCompanion changes = profileFields(plan.values, plan.images);
        QLatin1String operation = codes::syncOperation::update;
        QString id;
        QString businessId;
        if (existing) {
            // Only what the form changed: another computer's change of the
            // rest stands, and an unchanged form writes nothing.
            changes = db::companionChangedFrom(profileFields(plan.openedValues, plan.openedImages), changes);
            // An unchanged form returns the existing row, with nothing written and nothing queued.
            if (changes.toColumns().empty())
                return *existing;
            id = existing->id;
            // The id and business come from the existing row, not from the sign-in.
            businessId = existing->businessId;
            changes.updatedAt = plan.now;
            changes.syncStatus = QString(codes::syncStatus::pending);
            tx.update(changes, table->id.eq(id));
        } else {
            operation = codes::syncOperation::create;
            id = plan.newId;
            businessId = plan.businessId;
            changes.id = id;
            changes.businessId = businessId;
            changes.updatedAt = plan.now;
            changes.syncStatus = QString(codes::syncStatus::pending);
            // The insert carries every profile field, plus the id, the business, the time and the
            // pending status.
            tx.insertReturning(changes);
        }
        if (plan.queue) {
            json payload = shop::shopProfilePayload(operation, id, businessId, plan.values, plan.images, plan.now);
            // An update's payload is cut down to the columns the update wrote, which include
            // updatedAt and syncStatus.
            if (existing)
                payload = changedPayload(payload, changes.toColumns());
            tx.queueSync(operation, payload, id, db::ShopSetting::shape().sqlName);
        }
        db::SelectOptions byId;
        byId.where = table->id.eq(id);
        // The row is read back by id, so the caller gets it as stored; value() throws if no row is
        // found, which fails the write.
        return tx.selectFirst<db::ShopSetting>(byId).value();
    };
    auto written = write<db::ShopSetting>(std::move(body));
    const db::ShopSetting row = co_await std::move(written);
    co_return row;
}

const state::NotifierProvider<ShopProfileNotifier> shopProfileNotifierProvider{
    "shopProfileNotifierProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        return std::make_unique<ShopProfileNotifier>(database, ref);
    },
    state::Lifetime::KeepAlive};

} // namespace qv
