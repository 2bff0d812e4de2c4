/*
 * Shared fixture for the order model tests: a temporary shop with two branches, an owner signed in
 * offline, the clock pinned to `now` and ids counted up. Everything is reached through one
 * ProviderContainer, whose providers hand out the database, the order and payment notifiers, the
 * auth state and the active branch. SetUp redirects the clock and id sources before seeding
 * anything, so seeded rows get fixed times and predictable ids. TearDown closes the list
 * subscription and destroys the container before it restores those sources. Helpers create orders,
 * read rows with raw SQL, reduce the sync queue and activity log to comparable values, and
 * snapshot every table as text.
 */
#pragma once

#include "core/sync/sync_engine.h"
#include "core/utils/clock.h"
#include "core/utils/pin_hash.h"
#include "core/utils/random_source.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/dashboard_provider.h"
#include "providers/database_provider.h"
#include "providers/order_provider.h"
#include "providers/order_read_providers.h"
#include "providers/payment_provider.h"
#include "support/await.h"
#include "support/seeds.h"
#include "support/temp_data_dir.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace qv::test {

using Json = nlohmann::ordered_json;

// One queued change as the tests compare it.
struct Queued {
    // The kind of change queued, such as CREATE or UPDATE, copied from the queue row's operation.
    QString operation;
    QString table;
    QString recordId;
    bool operator==(const Queued &) const = default;
};

// Lets gtest print a mismatching Queued as readable text instead of raw bytes.
inline std::ostream &operator<<(std::ostream &out, const Queued &q)
{
    return out << q.operation.toStdString() << ' ' << q.table.toStdString() << ' ' << q.recordId.toStdString();
}

// A shop on this computer with two branches, signed in with its owner's PIN,
// the clock pinned and ids counted up, all in a temporary data folder.
class OrdersTest : public DataDirTest {
protected:
    static constexpr const char *business = "biz-1234";

    void SetUp() override
    {
        // Every write that asks Clock for the time gets the fixture's `now`, so a test that moves
        // `now` moves time for all later writes.
        Clock::setSource([this] { return now; });
        // The counter is incremented before formatting and padded to four digits, so the first id
        // is "id-0001", then "id-0002".
        Ids::setSource([this] { return QStringLiteral("id-%1").arg(++nextId, 4, 10, QLatin1Char('0')); });
        branchA = addBranch(QString::fromLatin1(business), QStringLiteral("A"));
        branchB = addBranch(QString::fromLatin1(business), QStringLiteral("B"));
        // Signing in comes after the branches exist; with two branches none becomes active, so
        // tests call chooseBranch when they need one.
        signIn();
        // A screen keeps the list holder (and so its notifier) alive.
        keepList = container->listen(orderListProvider, [](const auto &) {});
    }
    void TearDown() override
    {
        // The subscription is closed before the container that owns its holder is destroyed.
        keepList.close();
        container.reset();
        // Empty sources restore the default clock, ids and random draws, so one test's settings do
        // not carry into the next.
        Clock::setSource({});
        Ids::setSource({});
        RandomSource::setSource({});
    }

    db::AppDatabase &database() { return *container->read(databaseProvider); }
    OrderListNotifier &orders() { return *container->notifier(orderListProvider); }
    PaymentNotifier &payments() { return *container->notifier(paymentNotifierProvider); }
    AuthState authState() { return container->read(authProvider); }
    void chooseBranch(const QString &id) { container->notifier(activeBranchProvider)->setActiveBranch(id); }

    // The owner with a hashed PIN; two branches leave no branch active.
    void signIn()
    {
        // Static, so the PIN is hashed only once per test run rather than in every SetUp.
        static const QString hashed = PinHash::hash(QStringLiteral("1234"));
        seeds.user({.fullName = QStringLiteral("Olive Owner"), .email = QStringLiteral("0917"),
                    .role = QStringLiteral("owner"), .pin = hashed, .id = QStringLiteral("owner-1")});
        // The offline login waits until the auth holder has stopped loading.
        ASSERT_TRUE(waitUntil([&] { return !authState().isLoading; }));
        // A failing ASSERT here returns only from signIn; the failure is still recorded against
        // the test.
        ASSERT_TRUE(await(container->notifier(authProvider)->loginOffline(QStringLiteral("owner-1"), QStringLiteral("1234"))));
    }

    QString addBranch(const QString &businessId, const QString &name)
    {
        return seeds.branch({.name = name, .business = businessId});
    }
    // A customer known for a month, with an address on file.
    QString addCustomer(const QString &name, const QString &phone = {}, bool deleted = false,
                        const QString &businessId = QString::fromLatin1(business))
    {
        // An empty phone is stored as no phone at all, and the customer is dated 30 days before
        // `now`.
        return seeds.customer({.name = name,
                               .phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone),
                               .address = QStringLiteral("Old address"),
                               .deleted = deleted,
                               .at = now.addDays(-30),
                               .business = businessId});
    }
    QString addStock(const QString &name, double qty)
    {
        // Stock is dated 30 days back, so it predates any order a test creates.
        return seeds.item({.name = name, .qty = qty, .at = now.addDays(-30)});
    }
    // Returns -1 when no item has that id, through realScalar.
    double stockOf(const QString &id) { return realScalar("SELECT current_qty FROM inventory_items WHERE id = ?", {id}); }

    // A walk-in order of one item and one service, nothing paid.
    CreateOrderArgs basicOrder(const QString &customer = QStringLiteral("Maria"))
    {
        CreateOrderArgs a;
        a.businessId = QString::fromLatin1(business);
        a.customerName = customer;
        a.phone = QStringLiteral("0917 555 0101");
        a.address = QString();
        a.employeeId = QStringLiteral("owner-1");
        a.estimatedCompletionDate = now.addDays(2);
        a.orderType = QStringLiteral("walkin");
        a.priority = QStringLiteral("normal");
        a.paymentMethod = QStringLiteral("cash");
        // 3.5 kg at 4000 per kg gives the 14000 subtotal; with the 6000 service this makes the
        // 20000 total, and paidAmount stays at its default.
        a.items = {QVariantMap{{"category", "regularClothes"}, {"weight", 3.5}, {"pricePerKg", 4000}, {"subtotal", 14000}}};
        a.services = {QVariantMap{{"name", "Wash & Fold"}, {"price", 6000}, {"pricingType", "per_load"},
                                  {"quantity", 1}, {"subtotal", 6000}}};
        a.totalAmount = 20000;
        return a;
    }
    // Runs createOrder through the notifier and returns the new order's id.
    QString create(const CreateOrderArgs &args) { return await(orders().createOrder(args)); }
    db::Order order(const QString &id)
    {
        const auto row = await(database().getOrderById(id));
        // Throwing makes a test fail loudly instead of reading an empty row.
        if (!row)
            throw std::runtime_error("no such order");
        return *row;
    }

    std::vector<Queued> queue()
    {
        std::vector<Queued> out;
        // Only operation, table and record id are kept; queueRows keeps the full rows when a test
        // also needs the payload.
        for (const auto &item : await(database().getPendingSyncItems()))
            out.push_back({item.operation, item.targetTable, item.recordId});
        return out;
    }
    std::vector<db::SyncQueueData> queueRows() { return await(database().getPendingSyncItems()); }
    void clearQueue() { sql("DELETE FROM sync_queue"); }
    QStringList logLines()
    {
        QStringList out;
        // Ordered by rowid, so the lines come back in the order they were written.
        for (const auto &row : sql("SELECT action FROM activity_logs ORDER BY rowid").rows)
            out << db::readText(row.front());
        return out;
    }

    db::QueryResult sql(const char *text, std::vector<db::SqlValue> params = {})
    {
        return await(database().customSelect(QString::fromUtf8(text), std::move(params)));
    }
    qint64 scalar(const char *text, std::vector<db::SqlValue> params = {})
    {
        const auto r = sql(text, std::move(params));
        // -1 when the query returns no row, which no COUNT or SUM result can be.
        return r.rows.empty() ? -1 : db::readInteger(r.rows.front().front());
    }
    double realScalar(const char *text, std::vector<db::SqlValue> params = {})
    {
        const auto r = sql(text, std::move(params));
        return r.rows.empty() ? -1 : db::readReal(r.rows.front().front());
    }

    // Turns one cell into text for snapshots: NULL, integers, and doubles with 17 significant
    // digits so that two different reals never round to the same text.
    static QString cellText(const db::SqlValue &v)
    {
        if (std::holds_alternative<std::monostate>(v))
            return QStringLiteral("NULL");
        if (const auto *i = std::get_if<qint64>(&v))
            return QString::number(*i);
        if (const auto *d = std::get_if<double>(&v))
            return QString::number(*d, 'g', 17);
        // Text is quoted, so the text '1' and the integer 1 give different cells.
        return QLatin1Char('\'') + std::get<QString>(v) + QLatin1Char('\'');
    }

    // Every row of every table, as text, for before-and-after comparisons.
    std::map<QString, QStringList> snapshot()
    {
        std::map<QString, QStringList> tables;
        // The search index's own tables hold what the orders hold, in its
        // format (some without rowid); the orders are compared themselves.
        // A table without rowid (the analytics tallies) reads in key order.
        for (const auto &t : sql("SELECT name, sql LIKE '%WITHOUT ROWID' FROM sqlite_master WHERE type = 'table' "
                                 "AND name NOT LIKE 'orders\\_search\\_%' ESCAPE '\\' ORDER BY name").rows) {
            const QString name = db::readText(t.front());
            const bool keyed = db::readInteger(t.at(1)) != 0;
            // A WITHOUT ROWID table has no rowid to sort by, so it is read without ORDER BY.
            const QString select = QStringLiteral("SELECT * FROM \"%1\"%2").arg(name, keyed ? QString() : QStringLiteral(" ORDER BY rowid"));
            QStringList rows;
            for (const auto &row : await(database().customSelect(select)).rows) {
                QStringList cells;
                for (const auto &v : row)
                    cells << cellText(v);
                // A row becomes its cells joined with '|', for example "id-0001|'Maria'|NULL".
                rows << cells.join(QLatin1Char('|'));
            }
            tables[name] = rows;
        }
        return tables;
    }

    // The fixed starting time; tests move it forward to give later writes later timestamps.
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(9, 30, 15));
    int nextId = 0;
    QString branchA;
    QString branchB;
    // Each test gets a fresh container, so no holder or cached value carries over from another
    // test.
    std::unique_ptr<state::ProviderContainer> container = std::make_unique<state::ProviderContainer>();
    state::Subscription keepList;
    // Claim codes walk the alphabet, so a search never meets one by chance.
    Seeds seeds{[this]() -> db::AppDatabase & { return database(); }, QString::fromLatin1(business)};
};

// A source that hands out the given indexes in turn, then repeats the last.
inline std::function<int(int)> scriptedDraws(std::vector<int> indexes)
{
    // The list and position live in shared state, so every copy of the returned function advances
    // the same position.
    auto state = std::make_shared<std::pair<std::vector<int>, size_t>>(std::move(indexes), 0);
    return [state](int) {
        auto &[list, at] = *state;
        // The position is clamped to the last index: {3, 7} yields 3, 7, 7, 7. An empty list makes
        // the call throw std::out_of_range from at().
        const int value = list.at(std::min(at, list.size() - 1));
        ++at;
        return value;
    };
}

} // namespace qv::test
