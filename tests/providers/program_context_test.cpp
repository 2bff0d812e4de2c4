/*
 * Shows that two provider containers can run side by side, each reading its own backend client and
 * its own database file through the providers. Context bundles a client, a migrated database and a
 * container, and registers the first two in the third. A shop started offline in one context
 * leaves the other signed out with no users. A container given no client makes its own, and a
 * database read queued when its container is destroyed is still answered.
 */
#include "core/backend/supabase_client.h"
#include "core/database/app_database.h"
#include "core/database/migration.h"
#include "core/sync/supabase_service.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "providers/supabase_provider.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// A database over its own file, as a second computer would have.
std::unique_ptr<db::AppDatabase> databaseAt(const QString &path)
{
    // The worker opens the connection from this lambda and migrates it to the standard schema
    // before any statement runs.
    return std::make_unique<db::AppDatabase>(std::make_unique<db::DatabaseWorker>([path] {
        auto connection = std::make_unique<db::Connection>(path);
        db::runMigration(*connection, db::Migration::standard());
        return connection;
    }));
}

// One program context: its backend client, its database and its container.
struct Context {
    // Members are built in declaration order, so the client and database exist before the
    // container, and they are destroyed after it.
    explicit Context(const QString &databaseFile)
        : client(backend::BackendConfig{})
        , database(databaseAt(databaseFile))
    {
        // After this the container's providers return this context's client and database instead
        // of making their own.
        useBackendClient(container, client);
        useDatabase(container, *database);
    }

    backend::SupabaseClient client;
    std::unique_ptr<db::AppDatabase> database;
    state::ProviderContainer container;
};

} // namespace

TEST(ProgramContext, TwoLiveSideBySideEachWithItsOwnClientAndDatabase)
{
    TempDataDir dataDir;
    Context first(dataDir.filePath("first.sqlite"));
    Context second(dataDir.filePath("second.sqlite"));

    EXPECT_EQ(first.container.read(supabaseProvider), &first.client);
    EXPECT_EQ(second.container.read(supabaseProvider), &second.client);
    // The service built by the container wraps this context's client, not a shared one.
    EXPECT_EQ(&first.container.read(supabaseServiceProvider)->client(), &first.client);
    EXPECT_EQ(&second.container.read(supabaseServiceProvider)->client(), &second.client);
    EXPECT_EQ(first.container.read(databaseProvider), first.database.get());
    EXPECT_EQ(second.container.read(databaseProvider), second.database.get());

    // A shop set up in one is not seen by the other.
    AuthNotifier &firstAuth = *first.container.notifier(authProvider);
    // Auth must finish initializing before a session is started.
    ASSERT_TRUE(waitUntil([&] { return firstAuth.isInitialized(); }));
    // An offline session creates the business locally, so it writes a user row into the first
    // database only.
    await(firstAuth.startOfflineSession("Suds", "Ana", "0917", "Main St", "1234", "biz-1"));
    EXPECT_EQ(first.container.read(authProvider).businessId, "biz-1");
    EXPECT_EQ(await(first.database->select<db::User>()).size(), 1u);
    EXPECT_TRUE(await(second.database->select<db::User>()).empty());

    AuthNotifier &secondAuth = *second.container.notifier(authProvider);
    ASSERT_TRUE(waitUntil([&] { return secondAuth.isInitialized(); }));
    // The second context stays signed out: no offline login due and no business.
    EXPECT_FALSE(second.container.read(authProvider).requiresOfflineLogin);
    EXPECT_TRUE(second.container.read(authProvider).businessId.isEmpty());
}

TEST(ProgramContext, ContainerGivenNoClientMakesAndOwnsItsOwn)
{
    TempDataDir dataDir;
    state::ProviderContainer one;
    state::ProviderContainer other;
    // With no client registered, reading the provider makes one; the other container gets a
    // different one.
    backend::SupabaseClient *mine = one.read(supabaseProvider);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(other.read(supabaseProvider), mine);
}

TEST(ProgramContext, StatementsStillQueuedAnswerWhenTheContainerGoes)
{
    TempDataDir dataDir;
    auto container = std::make_unique<state::ProviderContainer>();
    // The database here comes from the container's own provider, not from a Context.
    db::AppDatabase *database = container->read(databaseProvider);
    QCoro::Task<std::vector<db::User>> pending = database->select<db::User>();
    // Destroying the container while the read is queued must still let the task finish.
    container.reset();
    // The answer arrived before the database went; nothing waits for ever.
    EXPECT_TRUE(pending.isReady());
    // A fresh database has no users, so the answer is an empty list.
    EXPECT_TRUE(await(std::move(pending)).empty());
}
