/*
 * Fixture shared by the backend tests. SetUp starts a local DevBackend with one-hour tokens, and
 * config() builds a client configuration pointed at it with short timeouts. newClient creates
 * clients owned by the fixture, and newOwner signs one up and gives it a business. TearDown
 * destroys clients before the server and resets the Clock source that some tests replace. order()
 * builds an order row and failureOf turns an expected failure into its BackendException.
 */
#pragma once

#include "core/backend/realtime_client.h"
#include "core/backend/supabase_client.h"
#include "core/utils/clock.h"
#include "devbackend/dev_backend.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv::backend::test {

using json = nlohmann::ordered_json;
using qv::devbackend::DevBackend;

// A stand-in backend on a free loopback port and clients pointed at it, all
// in this thread; the data folder (and so the stored session) is temporary.
class BackendTest : public qv::test::DataDirTest {
protected:
    void SetUp() override
    {
        DevBackend::Options options;
        // Tests that compute expiry, such as the 3590 s clock shift and the 3700 s server clock
        // advance, are reckoned against this 3600 s lifetime.
        options.tokenLifetimeSecs = 3600;
        server = std::make_unique<DevBackend>(options);
        ASSERT_TRUE(server->start());
    }

    void TearDown() override
    {
        // Clients are destroyed first because they may still hold connections or timers aimed at
        // the server. The Clock source is reset last, since some tests replace it.
        clients.clear();
        server.reset();
        qv::Clock::setSource({});
    }

    BackendConfig config() const
    {
        BackendConfig config;
        config.baseUrl = server->baseUrl();
        config.anonKey = server->anonKey();
        config.requestTimeoutMs = 5000;
        config.realtimeJoinTimeoutMs = 3000;
        // Short reconnect delays let realtime tests see a rejoin within their wait limits.
        config.realtimeReconnectDelaysMs = {50, 100, 200};
        return config;
    }

    SupabaseClient &newClient(BackendConfig cfg)
    {
        // Clients are kept by unique_ptr, so the returned reference stays valid as the vector
        // grows. It lives until clients is cleared.
        clients.push_back(std::make_unique<SupabaseClient>(std::move(cfg)));
        return *clients.back();
    }
    SupabaseClient &newClient() { return newClient(config()); }

    // A signed-in owner of a business whose id is the owner's account id.
    struct Owner {
        SupabaseClient *client;
        QString userId;
        QString businessId;
        QString shortId;
    };
    // Every owner signs up with the password secret123, which tests reuse for sign-in. The
    // business row's id is set to the user id, and shortId is the business_id value the server
    // filled in and returned with the inserted row.
    Owner newOwner(const QString &email, const QString &name = QStringLiteral("Owner"))
    {
        SupabaseClient &client = newClient();
        const AuthResponse response = qv::test::await(
            client.auth().signUp(email, QStringLiteral("secret123"), json{{"full_name", name.toStdString()}}));
        const QString id = response.user->id;
        const json rows = qv::test::await(client.from(QStringLiteral("businesses"))
                                              .insert(json{{"id", id.toStdString()},
                                                           {"name", "Shop of " + name.toStdString()},
                                                           {"owner_name", name.toStdString()},
                                                           {"email", email.toStdString()}})
                                              .execute());
        return Owner{&client, id, id, QString::fromStdString(rows[0]["business_id"].get<std::string>())};
    }

    // Builds an order row with fixed values for everything except id, business and total. Order
    // and claim numbers are derived from the id, e.g. id a-1 gives QV-a-1 and Ca-1.
    static json order(const QString &id, const QString &businessId, int total = 1000)
    {
        return json{{"id", id.toStdString()},
                    {"business_id", businessId.toStdString()},
                    {"order_number", ("QV-" + id).toStdString()},
                    {"claim_number", ("C" + id).toStdString()},
                    {"customer_id", "cust-1"},
                    {"status", "received"},
                    {"total_amount", total},
                    {"created_at", 1700000000000LL},
                    {"created_by", "user-1"}};
    }

    // Awaits the task and returns the BackendException it raised. If the task succeeds or raises
    // anything else, the exception escaping into the test fails it.
    template <typename Task>
    static BackendException failureOf(Task task)
    {
        try {
            qv::test::await(std::move(task));
        } catch (const BackendException &e) {
            return e;
        }
        throw std::runtime_error("expected a BackendException");
    }

    std::unique_ptr<DevBackend> server;
    std::vector<std::unique_ptr<SupabaseClient>> clients;
};

} // namespace qv::backend::test
