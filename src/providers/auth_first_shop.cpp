// First-run setup of a shop on this computer.

#include "core/constants/enums.h"
#include "core/utils/clock.h"
#include "core/utils/one_line_text.h"
#include "core/utils/pin_hash.h"
#include "providers/auth_steps.h"

namespace qv {

namespace {

// What the first-run setup writes.
struct FirstShop {
    QString businessId;
    QString shopName;
    QString ownerName;
    QString contactNumber;
    QString address;
    QString pin;
    QString userId;
    QString branchId;
};

// The shop's settings, its owner and its "Main Branch" in one transaction.
// A plain transaction, not syncedWrite, though settings and branches are
// synced tables: this shop lives on this computer alone, with no business
// on the backend to send its rows to (no step of the sign-in queues any),
// and a queue item would only wait there for ever. Not a coroutine: GCC 12 destroys the captures of a lambda temporary in a
// co_await expression twice.
QCoro::Task<> writeFirstShop(db::AppDatabase *database, FirstShop shop)
{
    const db::ShopSettingsTable *settings = &database->shopSettings();
    db::SelectOptions lookup = db::firstShopSettingsOf(*settings, shop.businessId);
    (void)database->users();
    (void)database->branches();

    return database->transaction([settings, lookup = std::move(lookup), shop = std::move(shop)](db::Transaction &tx) {
        std::optional<db::ShopSetting> row = tx.selectFirst<db::ShopSetting>(lookup);
        if (!row) {
            tx.insert(db::ShopSettingsCompanion::insert(shop.businessId));
            row = tx.selectFirst<db::ShopSetting>(lookup);
        }
        if (!row)
            throw std::runtime_error("The shop's settings could not be created.");
        db::ShopSettingsCompanion profile;
        profile.shopName = shop.shopName;
        profile.address = shop.address;
        profile.phone = shop.contactNumber;
        tx.update(profile, settings->id.eq(row->id));

        // Hashed here, on the database thread, so the window keeps drawing.
        auto owner = db::UsersCompanion::insert(shop.ownerName, shop.contactNumber, enumName(UserRole::owner));
        owner.id = shop.userId;
        owner.businessId = shop.businessId;
        owner.pinCode = PinHash::hash(shop.pin);
        tx.insert(owner);

        auto branch = db::BranchesCompanion::insert(shop.businessId, QStringLiteral("Main Branch"));
        branch.id = shop.branchId;
        tx.insert(branch);
    });
}

// The owner just made, with the PIN sign-in due.
AuthState pinDueForNewOwner(const QString &businessId, const QString &userId, const QString &ownerName)
{
    AuthState next = AuthState::loggedOut();
    next.businessId = businessId;
    next.localUserId = userId;
    next.localUserEmail = ownerName;
    next.role = enumName(UserRole::owner);
    next.isOfflineSession = true;
    next.requiresOfflineLogin = true;
    return next;
}

} // namespace

QCoro::Task<> AuthNotifier::startOfflineSession(QString shopName, QString ownerName, QString contactNumber,
                                                QString address, QString pin, QString businessId)
{
    return runStep<void>(StepRules{errorText}, [this, shopName, ownerName, contactNumber, address, pin, businessId] {
        return setUpFirstShop(shopName, ownerName, contactNumber, address, pin, businessId);
    });
}

QCoro::Task<> AuthNotifier::setUpFirstShop(QString shopName, QString ownerName, QString contactNumber,
                                           QString address, QString pin, QString businessId)
{
    QPointer<AuthNotifier> guard(this);
    FirstShop shop;
    shop.businessId = businessId;
    shop.shopName = oneLineName(shopName);
    shop.ownerName = ownerName;
    shop.contactNumber = contactNumber;
    shop.address = address;
    shop.pin = pin;
    shop.userId = Ids::uuidV4();
    shop.branchId = Ids::uuidV4();
    const QString userId = shop.userId;
    // Settings, owner and branch together or not at all: a half-made shop
    // would leave a PIN screen with nobody able to sign in.
    QCoro::Task<> write = writeFirstShop(_database, std::move(shop));
    co_await std::move(write);
    if (!guard)
        co_return;

    // The settings holder follows the new business and its row by itself.
    setState(pinDueForNewOwner(businessId, userId, ownerName));
}

} // namespace qv
