/*
 * Tests AppDatabase::syncedWrite, which runs a body in one transaction where insertSynced,
 * updateSynced, queueRow and queueSync add sync_queue items. The tests check each item's table,
 * operation, record and payload, and that items keep the body's order. A throw, or queueing for a
 * table that is not synced, makes the awaited write throw and leaves no row, queue item or notice.
 * A successful write emits a single tablesUpdated after commit naming every touched table. The
 * first test pins down each table's sync facts: synced or not, soft delete, and parent table.
 */
#include "db_fixture.h"

#include "core/database/activity_log.h"
#include "core/database/expense_writes.h"
#include "core/database/order_writes.h"

#include <QSignalSpy>
#include <set>

using namespace qv;
using namespace qv::db;
using qv::test::await;

// Only the line-item tables of an order and payments name "orders" as parent. users,
// activity_logs, shifts, printer_settings, devices and sync_queue are not synced.
TEST(TableSyncFacts, EveryTableStatesHowItSyncs)
{
    struct Case {
        const char *table;
        bool synced;
        bool softDelete;
        const char *parent;
    };
    const Case cases[] = {
        {"orders", true, true, ""},
        {"order_items", true, false, "orders"},
        {"order_services", true, false, "orders"},
        {"order_add_ons", true, false, "orders"},
        {"payments", true, false, "orders"},
        {"customers", true, true, ""},
        {"expenses", true, true, ""},
        {"inventory_items", true, true, ""},
        {"inventory_movements", true, false, ""},
        {"shop_services", true, false, ""},
        {"shop_settings", true, true, ""},
        {"branches", true, true, ""},
        {"sms_templates", true, false, ""},
        {"users", false, false, ""},
        {"activity_logs", false, false, ""},
        {"shifts", false, false, ""},
        {"printer_settings", false, false, ""},
        {"devices", false, false, ""},
        {"sync_queue", false, false, ""},
    };
    // A set of sqlName values: its size equals the registry's only if every registered table
    // appears in the list. A table listed twice would shrink the set and fail the count.
    std::set<QString> seen;
    for (const Case &c : cases) {
        const TableDescription *t = findTable(QString::fromLatin1(c.table));
        ASSERT_NE(t, nullptr) << c.table;
        EXPECT_EQ(t->sync.synced, c.synced) << c.table;
        EXPECT_EQ(t->sync.softDelete, c.softDelete) << c.table;
        EXPECT_EQ(t->sync.parentTable, QString::fromLatin1(c.parent)) << c.table;
        seen.insert(t->sqlName);
    }
    // Every registered table is in the list above, once.
    EXPECT_EQ(seen.size(), registeredTables().size());
    EXPECT_EQ(findTable("no_such_table"), nullptr);
    // Both accessors return the same object, not equal copies.
    EXPECT_EQ(&registeredTables(), &schemaTables());
}

// queue() reads the whole sync_queue ordered by its autoincrement id, which is the order items
// were queued.
class SyncedWriteTest : public test::DbTest {
protected:
    struct QueueRow {
        qint64 id;
        QString recordId, table, operation, payload, status;
        qint64 retryCount;
        bool lastErrorNull;
    };
    std::vector<QueueRow> queue()
    {
        std::vector<QueueRow> rows;
        const auto r = sql("SELECT id, record_id, target_table, operation, payload, status, retry_count, last_error "
                           "FROM sync_queue ORDER BY id");
        // Columns 1 to 5 are read with std::get<QString>, which throws if a value is not text.
        // last_error is only checked for null.
        for (const auto &v : r.rows)
            rows.push_back({readInteger(v[0]), std::get<QString>(v[1]), std::get<QString>(v[2]), std::get<QString>(v[3]),
                            std::get<QString>(v[4]), std::get<QString>(v[5]), readInteger(v[6]), isNull(v[7])});
        return rows;
    }
};

TEST_F(SyncedWriteTest, UpdateQueuesTheRowReadBackInTheFormThePushReads)
{
    const ShopSetting before = await(db->insertReturning(ShopSettingsCompanion::insert("b1")));
    QSignalSpy notices(db.get(), &AppDatabase::tablesUpdated);

    ShopSettingsCompanion changes;
    changes.showLogo = false;
    // changes and the id are captured by value, because the body runs later inside the write.
    // updateSynced returns an optional of the updated row.
    auto body = [changes, id = before.id](Transaction &tx) { return tx.updateSynced(changes, id); };
    auto write = db->syncedWrite(std::move(body));
    const std::optional<ShopSetting> written = await(std::move(write));

    ASSERT_TRUE(written);
    EXPECT_FALSE(written->showLogo);
    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].recordId, before.id);
    EXPECT_EQ(items[0].table, "shop_settings");
    EXPECT_EQ(items[0].operation, "UPDATE");
    // The key, the business and the column written; never the sync mark.
    const db::Json row = written->toJson();
    // The payload holds the key, the business and the one column written, in that order. It is
    // built from the returned row, so the id and business match what was stored.
    const db::Json sent{{"id", row["id"]}, {"businessId", row["businessId"]}, {"showLogo", false}};
    EXPECT_EQ(items[0].payload, QString::fromStdString(sent.dump()));
    EXPECT_EQ(items[0].status, "pending");
    EXPECT_EQ(items[0].retryCount, 0);
    EXPECT_TRUE(items[0].lastErrorNull);
    // One notice, after the commit, naming both tables.
    ASSERT_EQ(notices.count(), 1);
    const auto tables = notices.at(0).at(0).value<QSet<QString>>();
    EXPECT_TRUE(tables.contains("shop_settings"));
    EXPECT_TRUE(tables.contains("sync_queue"));
}

TEST_F(SyncedWriteTest, SeveralItemsInTheGivenOrderWithTheirOwnOperationsAndPayloads)
{
    const Customer customer = await(db->insertReturning(CustomersCompanion::insert("b1", "Maria")));
    auto body = [customerId = customer.id](Transaction &tx) {
        // insertSynced queues a CREATE whose payload is the full stored row, so the amount 15000
        // appears in it.
        const Payment payment = tx.insertSynced(PaymentsCompanion::insert("b1", "o1", 15000, "u1"));
        // A customer is queued as a creation even when it already existed.
        tx.queueRow<Customer>(codes::syncOperation::create, customerId);
        Json profile = Json::object();
        profile["shop_name"] = "Suds";
        // queueSync queues the given JSON as it is, under record "s1" and the named table.
        tx.queueSync(codes::syncOperation::update, profile, "s1", "shop_settings");
        // A row that is not there queues nothing.
        EXPECT_FALSE(tx.queueRow<Customer>(codes::syncOperation::create, "missing"));
        return payment.id;
    };
    auto write = db->syncedWrite(std::move(body));
    const QString paymentId = await(std::move(write));

    const auto items = queue();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].table, "payments");
    EXPECT_EQ(items[0].recordId, paymentId);
    EXPECT_EQ(items[0].operation, "CREATE");
    EXPECT_EQ(Json::parse(items[0].payload.toStdString())["amount"], 15000);
    EXPECT_EQ(items[1].table, "customers");
    EXPECT_EQ(items[1].operation, "CREATE");
    EXPECT_EQ(items[1].payload, QString::fromStdString(customer.toJson().dump()));
    EXPECT_EQ(items[2].table, "shop_settings");
    EXPECT_EQ(items[2].payload, R"({"shop_name":"Suds"})");
}

// Three ways a write can fail after updateSynced has already renamed the customer. In each, the
// name stays "Maria" and the queue stays empty, and no tablesUpdated is emitted across all three.
TEST_F(SyncedWriteTest, AFailureWritesAndQueuesNothingAndNotifiesNoOne)
{
    const Customer customer = await(db->insertReturning(CustomersCompanion::insert("b1", "Maria")));
    QSignalSpy notices(db.get(), &AppDatabase::tablesUpdated);
    struct Case {
        const char *name;
        std::function<void(Transaction &)> afterWrite;
    };
    const Case cases[] = {
        {"the body throws", [](Transaction &) { throw std::runtime_error("stock ran out"); }},
        {"a table that is not synced",
         [](Transaction &tx) { tx.queueSync(codes::syncOperation::create, Json::object(), "u1", "users"); }},
        {"an unknown table",
         [](Transaction &tx) { tx.queueSync(codes::syncOperation::create, Json::object(), "x", "nothing"); }},
    };
    for (const Case &c : cases) {
        CustomersCompanion rename;
        rename.name = QStringLiteral("Renamed");
        // The rename runs before the failure, so the unchanged "Maria" shows it was rolled back,
        // not skipped.
        auto body = [rename, id = customer.id, after = c.afterWrite](Transaction &tx) {
            tx.updateSynced(rename, id);
            after(tx);
        };
        auto write = db->syncedWrite(std::move(body));
        EXPECT_ANY_THROW(await(std::move(write))) << c.name;
        EXPECT_TRUE(queue().empty()) << c.name;
        const auto stored = await(db->getCustomerById(customer.id));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name, "Maria") << c.name;
    }
    EXPECT_EQ(notices.count(), 0);
}

// The audit line is part of the write it records: it commits with the rows
// and queue items, and a write that fails at any later point leaves neither
// the line nor the queue items nor the rows.
TEST_F(SyncedWriteTest, TheAuditLineCommitsAndRollsBackWithTheRowsAndTheirQueueItems)
{
    // The seeded user, customer and order back the order, payment and expense writes in the cases
    // below.
    const QString user = seeds.user({.id = QStringLiteral("u1")});
    const QString customer = seeds.customer();
    const QString order = seeds.order({.customerId = customer, .total = 20000, .balance = 20000});
    NewExpense fuel{.businessId = seeds.business,
                    .amount = 5000,
                    .category = QStringLiteral("deliveryFuel"),
                    .recordedBy = user,
                    .expenseDate = QDateTime::currentDateTime(),
                    .paymentMethod = QStringLiteral("cash")};
    // An expense committed beforehand gives the void case something to void.
    const Expense expense = await(db->syncedWrite([fuel](Transaction &tx) { return writeNewExpense(tx, fuel); }));
    const QString business = seeds.business;

    struct Case {
        const char *name;
        std::function<void(Transaction &)> write;
        const char *table; // the table the write changes
        const char *action; // the start of its audit line
    };
    // Each case is a write that adds one activity_logs line; action is the text that line must
    // start with. A case's committed write carries on to the next case: the order is marked ready,
    // then paid 5000, then cancelled.
    const Case cases[] = {
        {"status change", [=](Transaction &tx) { writeStatusChange(tx, order, "ready", business, user); }, "orders",
         "Updated order #"},
        {"payment",
         [=](Transaction &tx) { writePayment(tx, 5000, business, "cash", order, QDateTime::currentDateTime(), user); },
         "payments", "Recorded payment of "},
        {"cancel", [=](Transaction &tx) { writeCancel(tx, order, business, user, "Changed mind"); }, "orders",
         "Cancelled order #"},
        {"new expense", [=](Transaction &tx) { writeNewExpense(tx, fuel); }, "expenses", "Recorded expense for "},
        {"void of an expense", [=](Transaction &tx) { writeExpenseVoid(tx, expense.id, business, "Twice", user); },
         "expenses", "Voided expense #"},
        {"a line alone",
         [=](Transaction &tx) { logActivity(tx, {.action = "Exported", .businessId = business, .employeeId = user}); },
         "activity_logs", "Exported"},
    };
    const auto count = [this](const QString &table) { return scalar(QStringLiteral("SELECT count(*) FROM ") + table); };
    for (const Case &c : cases) {
        const qint64 lines = count("activity_logs");
        const qint64 queued = count("sync_queue");
        // Snapshot of the changed table, ordered by rowid, compared after the failed run.
        const QueryResult before = sql(QStringLiteral("SELECT * FROM ") + c.table + QStringLiteral(" ORDER BY rowid"));

        QSignalSpy notices(db.get(), &AppDatabase::tablesUpdated);
        // The write returns normally and only then does the body throw, so its audit line and
        // queue items already exist when the rollback happens.
        auto failing = [write = c.write](Transaction &tx) {
            write(tx);
            throw std::runtime_error("the write fails after its audit line");
        };
        EXPECT_ANY_THROW(await(db->syncedWrite(std::move(failing)))) << c.name;
        EXPECT_EQ(count("activity_logs"), lines) << c.name;
        EXPECT_EQ(count("sync_queue"), queued) << c.name;
        EXPECT_EQ(sql(QStringLiteral("SELECT * FROM ") + c.table + QStringLiteral(" ORDER BY rowid")).rows, before.rows)
            << c.name;
        EXPECT_EQ(notices.count(), 0) << c.name;

        // The same write again, without the throw: it commits one audit line.
        await(db->syncedWrite(c.write));
        EXPECT_EQ(count("activity_logs"), lines + 1) << c.name;
        const QString last =
            readText(sql("SELECT action FROM activity_logs ORDER BY rowid DESC LIMIT 1").rows.front().front());
        EXPECT_TRUE(last.startsWith(QLatin1String(c.action))) << c.name << ": " << last.toStdString();
        // logActivity alone writes only to activity_logs, which is not synced, so only the other
        // cases must add queue items.
        if (QLatin1String(c.table) != QLatin1String("activity_logs")) {
            EXPECT_GT(count("sync_queue"), queued) << c.name;
        }
        // A single notice per committed write, naming both activity_logs and the changed table.
        ASSERT_EQ(notices.count(), 1) << c.name;
        const auto tables = notices.at(0).at(0).value<QSet<QString>>();
        EXPECT_TRUE(tables.contains("activity_logs")) << c.name;
        EXPECT_TRUE(tables.contains(QString::fromLatin1(c.table))) << c.name;
    }
}
