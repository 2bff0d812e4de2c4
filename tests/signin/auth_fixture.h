#pragma once

#include "backend/backend_fixture.h"
#include "core/database/app_database.h"
#include "core/sync/supabase_service.h"
#include "core/sync/sync_engine.h"
#include "providers/sync_provider.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"
#include "providers/supabase_provider.h"
#include "support/cloud_rows.h"
#include "support/seeds.h"

#include <memory>

namespace qv::test {

using json = nlohmann::ordered_json;

// The stand-in backend, a backend client pointed at it, and a root
// container whose holders use that client and a database in the temporary
// data folder.
class AuthTest : public backend::test::BackendTest {
protected:
    // The text of the failure a task ends with (a test failure when it succeeds).
    QString failureText(QCoro::Task<> task)
    {
        try {
            qv::test::await(std::move(task));
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        ADD_FAILURE() << "expected a failure";
        return {};
    }

    static constexpr const char *password = "secret123";

    void TearDown() override
    {
        container.reset();
        BackendTest::TearDown();
    }

    // The container over `client` (made on first use of the fixture's own).
    state::ProviderContainer &start(backend::SupabaseClient &client)
    {
        container = std::make_unique<state::ProviderContainer>();
        useBackendClient(*container, client);
        return *container;
    }

    db::AppDatabase &database() { return *container->read(databaseProvider); }
    AuthNotifier &auth() { return *container->notifier(authProvider); }
    AuthState authState() { return container->read(authProvider); }
    ActiveBranchState activeBranch() { return container->read(activeBranchProvider); }
    SyncEngine &syncEngine() { return *container->read(syncEngineProvider); }

    // Waits until the sign-in state leaves loading.
    AuthState settled()
    {
        EXPECT_TRUE(waitUntil([&] { return !authState().isLoading; }, 15000)) << "the sign-in state kept loading";
        return authState();
    }

    // A backend account signed in on `client`; gives its id.
    QString signIn(backend::SupabaseClient &client, const QString &email)
    {
        if (!accounts.contains(email)) {
            server->createUser(email, QString::fromLatin1(password));
            accounts.insert(email);
        }
        const backend::AuthResponse response =
            await(client.auth().signInWithPassword(email, QString::fromLatin1(password)));
        return response.user->id;
    }

    // A business row on the backend with this owner e-mail address.
    void seedBusiness(const QString &id, const QString &email)
    {
        server->seedRows(QStringLiteral("businesses"),
                         json{{"id", id.toStdString()}, {"name", "Shop"}, {"email", email.toStdString()}});
    }
    void seedMember(const QString &businessId, const QString &userId, const QString &role, const QString &branchId = {})
    {
        server->seedRows(QStringLiteral("business_members"), cloudMemberRow(businessId, userId, role, branchId));
    }

    // Local rows, written before the sign-in state is first read.
    void addLocalUser(const QString &email, const QString &businessId, const QString &role,
                      std::optional<QString> pin = std::nullopt, const QString &fullName = QStringLiteral("Local User"))
    {
        seeds.user({.fullName = fullName, .email = email, .role = role, .pin = pin, .business = businessId});
    }
    QString addBranch(const QString &businessId, const QString &name, bool deleted = false)
    {
        return seeds.branch({.name = name, .deleted = deleted, .business = businessId});
    }

    std::unique_ptr<state::ProviderContainer> container;
    QSet<QString> accounts;
    // Rows of the container's database, each naming its business.
    Seeds seeds{[this]() -> db::AppDatabase & { return database(); }, {}};
};

} // namespace qv::test
