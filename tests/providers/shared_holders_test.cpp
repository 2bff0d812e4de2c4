/*
 * Checks the shared state holders read through a provider container: the active-branch rules for
 * each role, the live branch list and shop settings, the receipt-switch update and its sync queue
 * item, the active services for the chosen branch, and the single sync engine. The fixture owns
 * one container per test in a temporary data folder. Inserting a user with a PIN and waiting until
 * the sign-in state stops loading is what gives the business-scoped providers a business, so those
 * tests call pinBusiness first. Streaming providers are kept alive by a listen subscription held
 * for the test, and waitForData polls them until their data matches.
 */
#include "core/database/app_database.h"
#include "core/sync/sync_engine.h"
#include "providers/sync_provider.h"
#include "core/utils/clock.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"
#include "providers/settings_provider.h"
#include "support/await.h"
#include "support/test_clock.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qv;
using namespace qv::test;

namespace {

// Builds a branch row in memory, with its name equal to its id, as input for
// ActiveBranchNotifier::initialize; no database is involved.
db::Branch branch(const QString &id)
{
    db::Branch b;
    b.id = id;
    b.businessId = QStringLiteral("biz");
    b.name = id;
    return b;
}

// A container over a database in a temporary folder and an unconfigured
// backend client; a local user with a PIN gives the sign-in state a business.
class SharedHoldersTest : public DataDirTest {
protected:
    void TearDown() override
    {
        // Releases the container, and every provider and database it holds, at the end of each
        // test rather than when the fixture object is destroyed.
        container.reset();
    }

    // Each call goes back through the container, so helpers always use the database instance the
    // providers themselves read.
    db::AppDatabase &database() { return *container->read(databaseProvider); }
    AuthState authState() { return container->read(authProvider); }

    // The PIN screen of business `businessId` (the sign-in state then
    // carries that business).
    void pinBusiness(const QString &businessId)
    {
        // The new user carries the business and a PIN; the auth provider reacts to the insert on
        // its own, and settle waits for that.
        auto user = db::UsersCompanion::insert(QStringLiteral("Ana"), QStringLiteral("ana@example.com"),
                                               QStringLiteral("owner"));
        user.businessId = businessId;
        user.pinCode = QStringLiteral("1234");
        await(database().insert(user));
        settle();
    }
    void settle()
    {
        // ASSERT_TRUE in a void helper returns only from the helper, so a timeout marks the test
        // failed while the caller goes on running.
        ASSERT_TRUE(waitUntil([&] { return !authState().isLoading; }));
    }

    QString addBranch(const QString &businessId, const QString &name, bool deleted = false)
    {
        auto b = db::BranchesCompanion::insert(businessId, name);
        b.isDeleted = deleted;
        // insertReturning hands back the stored row, so the id made by the database can be
        // returned and used later as a branch id.
        return await(database().insertReturning(b)).id;
    }
    QString addService(const QString &businessId, const QString &name, std::optional<QString> branchId,
                       bool active = true)
    {
        auto s = db::ShopServicesCompanion::insert(businessId, name);
        // nullopt leaves the service without a branch; such services are listed whatever branch is
        // active, as the services test shows.
        s.branchId = branchId;
        s.isActive = active;
        return await(database().insertReturning(s)).id;
    }

    template <typename T, typename Pred>
    bool waitForData(const state::FutureProvider<T> &provider, Pred pred)
    {
        // Each poll reads the provider afresh; loading or error values keep it waiting, and only
        // data passing `pred` ends the wait before the timeout.
        return waitUntil([&] {
            const auto value = container->read(provider);
            return value.isData() && pred(value.value());
        });
    }

    static QStringList names(const std::vector<db::ShopService> &rows)
    {
        QStringList out;
        for (const auto &r : rows)
            out << r.name;
        // Sorting makes the comparisons independent of the order in which the provider returns
        // rows.
        out.sort();
        return out;
    }

    // Created with the fixture, so every test starts from an empty container and fresh providers.
    std::unique_ptr<state::ProviderContainer> container = std::make_unique<state::ProviderContainer>();
};

} // namespace

TEST(ActiveBranchRules, InitializeByRole)
{
    // Read across a row: an owner gets a branch only when exactly one exists and ignores any
    // assigned one; a manager gets the assigned branch in both ids with the flag set; any other
    // role, including "Owner" written with a capital, gets empty ids with the flag set.
    const struct {
        const char *what;
        std::vector<db::Branch> branches;
        QString role;
        QString assigned;
        ActiveBranchState expected;
    } cases[] = {
        {"owner, no branch", {}, "owner", "", {"", "", false}},
        {"owner, one branch", {branch("A")}, "owner", "", {"A", "", false}},
        {"owner, two branches", {branch("A"), branch("B")}, "owner", "", {"", "", false}},
        {"owner ignores an assigned branch", {branch("A")}, "owner", "B", {"A", "", false}},
        {"manager with a branch", {branch("A"), branch("B")}, "manager", "B", {"B", "B", true}},
        {"member without a branch", {branch("A")}, "cashier", "", {"", "", true}},
        {"role text is exact", {branch("A")}, "Owner", "", {"", "", true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ActiveBranchNotifier notifier;
        notifier.initialize(c.branches, c.role, c.assigned);
        EXPECT_EQ(notifier.state(), c.expected);
    }
}

TEST(ActiveBranchRules, LockedChoiceStaysUntilReset)
{
    ActiveBranchNotifier notifier;
    notifier.initialize({branch("A"), branch("B")}, "manager", "A");
    // A manager set up with A is held to A: choosing B changes nothing and the state stays {A, A,
    // true}.
    notifier.setActiveBranch("B");
    EXPECT_EQ(notifier.state(), (ActiveBranchState{"A", "A", true}));

    // reset clears the state to its default, after which a choice is free: B is taken, the second
    // id stays empty and the flag is off.
    notifier.reset();
    EXPECT_EQ(notifier.state(), ActiveBranchState{});
    notifier.setActiveBranch("B");
    EXPECT_EQ(notifier.state(), (ActiveBranchState{"B", "", false}));
}

TEST_F(SharedHoldersTest, BranchListIsTheBusinessLiveBranchesByNameAndFollowsWrites)
{
    addBranch("biz-1", "Beta");
    addBranch("biz-1", "Alpha");
    // The deleted branch and the other business's branch must both be left out; Alpha before Beta
    // shows name order, not insert order.
    addBranch("biz-1", "Aardvark", true);
    addBranch("biz-2", "Zed");
    pinBusiness("biz-1");
    // The subscription keeps the provider alive, so it keeps following table writes; the callback
    // ignores the values.
    auto subscription = container->listen(branchListProvider, [](const auto &) {});
    const auto byName = [](const std::vector<db::Branch> &rows) {
        QStringList out;
        for (const auto &r : rows)
            out << r.name;
        return out;
    };
    EXPECT_TRUE(waitForData(branchListProvider, [&](const auto &rows) {
        return byName(rows) == QStringList{"Alpha", "Beta"};
    }));

    // The new branch must show up without the test asking again, which proves the list follows
    // writes.
    addBranch("biz-1", "Gamma");
    EXPECT_TRUE(waitForData(branchListProvider, [&](const auto &rows) {
        return byName(rows) == QStringList{"Alpha", "Beta", "Gamma"};
    }));

    // Signed out: no business, no branches.
    container->notifier(authProvider)->switchToCloudLogin();
    // Switching to cloud login drops the business, and the list must then go to empty data, not an
    // error.
    EXPECT_TRUE(waitForData(branchListProvider, [](const auto &rows) { return rows.empty(); }));
}

TEST_F(SharedHoldersTest, ShopSettingsFollowTheTable)
{
    pinBusiness("biz-1");
    auto subscription = container->listen(shopSettingsProvider, [](const auto &) {});
    // Before any settings row exists, the provider gives data holding an empty optional rather
    // than an error.
    EXPECT_TRUE(waitForData(shopSettingsProvider, [](const auto &row) { return !row.has_value(); }));

    // ensureShopSettings creates the row; the stream must then deliver it for this business with
    // showLogo already on.
    await(database().ensureShopSettings("biz-1"));
    EXPECT_TRUE(waitForData(shopSettingsProvider,
                            [](const auto &row) { return row && row->businessId == "biz-1" && row->showLogo; }));
}

TEST_F(SharedHoldersTest, ReceiptSwitchesAreWrittenAndQueued)
{
    pinBusiness("biz-1");
    await(database().ensureShopSettings("biz-1"));
    // Kept so the columns the update must not touch can be compared afterwards.
    const db::ShopSetting before = *await(database().getShopSettings("biz-1"));
    const QDateTime pinned = QDateTime::fromSecsSinceEpoch(1767225600); // 2026-01-01 08:00 local
    // Pins the clock read by the code, so updatedAt can be compared for exact equality.
    const ScopedClock clock(pinned);

    SettingsNotifier &settings = *container->notifier(settingsNotifierProvider);
    ReceiptSwitches switches;
    // Every switch key is first set to off; then two keys are set aside in the two ways the update
    // treats as "leave on".
    for (const QString &key : receiptSwitchKeys())
        switches[key] = false;
    switches.remove("showClaimStub");     // missing: on
    switches["showTotal"] = std::nullopt; // no value: on
    await(settings.updateReceiptSettings(switches));
    // After a successful update the notifier state is data again.
    EXPECT_TRUE(container->read(settingsNotifierProvider).isData());

    const db::ShopSetting after = *await(database().getShopSettings("biz-1"));
    EXPECT_FALSE(after.showLogo);
    EXPECT_FALSE(after.showBalance);
    EXPECT_TRUE(after.showClaimStub);
    EXPECT_TRUE(after.showTotal);
    EXPECT_EQ(after.updatedAt, pinned);
    // The changed row is marked pending so that the sync engine sends it.
    EXPECT_EQ(after.syncStatus, "pending");
    EXPECT_EQ(after.shopName, before.shopName) << "nothing else changes";
    EXPECT_EQ(after.createdAt, before.createdAt);

    // Exactly one UPDATE item, for the shop_settings row, is queued by the single update.
    const auto queued = await(database().getPendingSyncItems());
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].operation, "UPDATE");
    EXPECT_EQ(queued[0].targetTable, "shop_settings");
    EXPECT_EQ(queued[0].recordId, after.id);
    // The payload holds the id and only the switches whose value changed; showClaimStub stayed on
    // and shopName was never touched, so neither is sent.
    const auto payload = nlohmann::ordered_json::parse(queued[0].payload.toStdString());
    EXPECT_EQ(payload["showLogo"], false);
    EXPECT_FALSE(payload.contains("showClaimStub")) << "unchanged switches are not sent";
    EXPECT_FALSE(payload.contains("shopName"));
    EXPECT_EQ(payload["id"], after.id.toStdString());

    // Switches set as they stand write and queue nothing.
    await(database().customSelect(QStringLiteral("DELETE FROM sync_queue")));
    // Every switch now matches the stored row, so this second update finds no change to write.
    await(settings.updateReceiptSettings(switches));
    EXPECT_TRUE(await(database().getPendingSyncItems()).empty());
}

TEST_F(SharedHoldersTest, ReceiptSwitchesWithoutBusinessFail)
{
    // With no PIN user the sign-in state carries no business.
    settle(); // no PIN user: signed out, no business
    SettingsNotifier &settings = *container->notifier(settingsNotifierProvider);
    // Even an empty switch map needs a business. The failure is stored as the notifier's error
    // state with this message, and the await itself does not throw.
    await(settings.updateReceiptSettings({}));
    const auto failed = container->read(settingsNotifierProvider);
    ASSERT_TRUE(failed.hasError());
    EXPECT_EQ(failed.errorMessage(), "No active business found.");
}

TEST_F(SharedHoldersTest, ReceiptSwitchesWithoutSettingsRowWriteNothing)
{
    pinBusiness("biz-1");
    SettingsNotifier &settings = *container->notifier(settingsNotifierProvider);
    // With a business but no settings row the update does nothing: the state stays data, no row is
    // created and nothing is queued.
    await(settings.updateReceiptSettings({}));
    EXPECT_TRUE(container->read(settingsNotifierProvider).isData()) << "idle";
    EXPECT_FALSE(await(database().getShopSettings("biz-1")).has_value());
    EXPECT_TRUE(await(database().getPendingSyncItems()).empty());
}

TEST_F(SharedHoldersTest, ActiveServicesFollowTheActiveBranch)
{
    pinBusiness("biz-1");
    const QString a = addBranch("biz-1", "A");
    const QString b = addBranch("biz-1", "B");
    // Services cover every case: one without a branch, one per branch, an inactive one, and one in
    // another business.
    addService("biz-1", "Wash", std::nullopt);
    addService("biz-1", "A only", a);
    addService("biz-1", "B only", b);
    addService("biz-1", "Retired", std::nullopt, false);
    addService("biz-2", "Elsewhere", std::nullopt);

    auto subscription = container->listen(activeServicesProvider, [](const auto &) {});
    // Before a branch is chosen, only the active service without a branch is listed; the inactive
    // service and the other business's service are never listed.
    EXPECT_TRUE(waitForData(activeServicesProvider, [](const auto &rows) { return names(rows) == QStringList{"Wash"}; }));

    // Choosing branch A adds A's service to the branchless one; B's service stays out.
    container->notifier(activeBranchProvider)->setActiveBranch(a);
    EXPECT_TRUE(waitForData(activeServicesProvider,
                            [](const auto &rows) { return names(rows) == QStringList{"A only", "Wash"}; }));

    // A write made while A is active must also show up, so the list follows writes as well as
    // branch changes.
    addService("biz-1", "Dry", std::nullopt);
    EXPECT_TRUE(waitForData(activeServicesProvider,
                            [](const auto &rows) { return names(rows) == QStringList{"A only", "Dry", "Wash"}; }));
}

TEST_F(SharedHoldersTest, SyncEngineIsOneAndQueues)
{
    // The container keeps ownership of the engine; reading the provider twice gives the same
    // pointer.
    SyncEngine *engine = container->read(syncEngineProvider);
    EXPECT_EQ(container->read(syncEngineProvider), engine);
    EXPECT_EQ(engine->database(), &database());
    // The engine's soft-delete tables must match this exact list, in this order.
    EXPECT_EQ(engine->softDeleteTables(),
              (QStringList{"orders", "customers", "expenses", "inventory_items", "branches", "shop_settings"}));
    // init is not guarded against repeats: two calls count two starts.
    engine->init();
    engine->init();
    EXPECT_EQ(engine->startCount(), 2);
    // Without a configured backend the pull fails inside and tells no caller.
    EXPECT_NO_THROW(await(engine->pullCloudChanges("biz-1")));
    // The pulling flag is cleared again after the failed pull.
    EXPECT_FALSE(engine->isPulling());

    // The queued payload is compact JSON that keeps key order (ordered_json) and writes the
    // non-ASCII letter as raw UTF-8, not as an escape.
    await(engine->addToSyncQueue("CREATE", nlohmann::ordered_json{{"id", "x"}, {"name", "Ñ"}}, "x", "branches"));
    const auto queued = await(database().getPendingSyncItems());
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].payload, QString::fromUtf8(R"({"id":"x","name":"Ñ"})"));
    EXPECT_EQ(queued[0].status, "pending");
}
