/*
 * Tests the order-side tables and AppDatabase's typed access. Covered are the exact CREATE TABLE
 * texts and the defaults an insert fills in. Also covered are the InvalidDataException that names
 * each missing required value, and UNIQUE order and claim numbers. The tests also cover JSON round
 * trips and inbound upserts, companion text and copyWith, autoincrement queue keys, delete notices
 * to table watchers, descriptor identity, and typed reads. OrderTablesTest::order builds the
 * minimal OrdersCompanion that most tests insert. The helpers in the anonymous namespace check
 * uuids, key order and unique violations.
 */
#include "db_fixture.h"

#include <QRegularExpression>
#include <functional>

using namespace qv;
using namespace qv::db;
using qv::test::await;

namespace {

// True only for a JSON string in lower-case canonical uuid form with version digit 4 and variant
// digit 8, 9, a or b. Any non-string gives false. The regex is built once.
bool isUuidV4(const Json &v)
{
    static const QRegularExpression re("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return v.is_string() && re.match(QString::fromStdString(v.get<std::string>())).hasMatch();
}

// Keys in iteration order, so comparing the result with a vector checks their order as well as
// their names.
std::vector<std::string> keysOf(const Json &j)
{
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// True only when the write throws a SqliteException whose code is 2067. Another SQLite error, or
// no throw, gives false; other exception types pass through.
bool isUniqueViolation(const std::function<void()> &write)
{
    try {
        write();
    } catch (const SqliteException &e) {
        return e.code() == 2067 /* SQLITE_CONSTRAINT_UNIQUE */;
    }
    return false;
}

} // namespace

class OrderTablesTest : public test::DbTest {
protected:
    // An order with its five required values (and the id, unless empty).
    static OrdersCompanion order(const QString &id, const QString &business, const QString &number, const QString &claim)
    {
        // "c1" and "u1" need no matching rows; the uniqueness test stores orders that name a
        // customer that does not exist.
        OrdersCompanion c{.businessId = business, .orderNumber = number, .claimNumber = claim, .customerId = "c1", .createdBy = "u1"};
        // An empty id leaves the id absent, so the insert generates one; the defaults test checks
        // it is a v4 uuid.
        if (!id.isEmpty())
            c.id = id;
        return c;
    }
};

// The full text of two CREATE statements, plus key fragments of three others. Any change in column
// order, type, default or constraint shows up here.
TEST(OrderTableDescriptions, CreateStatements)
{
    // The default for time columns: current Unix seconds, stored as INTEGER.
    const QString now = "DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";
    EXPECT_EQ(Order::shape().createStatement(),
              "CREATE TABLE IF NOT EXISTS \"orders\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NOT NULL, "
              "\"branch_id\" TEXT NULL, \"order_number\" TEXT NOT NULL UNIQUE, \"claim_number\" TEXT NOT NULL UNIQUE, "
              "\"customer_id\" TEXT NOT NULL REFERENCES customers (id), \"order_type\" TEXT NOT NULL DEFAULT 'walkin', "
              "\"status\" TEXT NOT NULL DEFAULT 'received', \"priority\" TEXT NOT NULL DEFAULT 'normal', "
              "\"total_amount\" INTEGER NOT NULL DEFAULT 0, \"amount_paid\" INTEGER NOT NULL DEFAULT 0, "
              "\"balance\" INTEGER NOT NULL DEFAULT 0, \"payment_status\" TEXT NOT NULL DEFAULT 'unpaid', "
              "\"delivery_address\" TEXT NULL, \"delivery_fee\" INTEGER NOT NULL DEFAULT 0, "
              "\"estimated_completion_date\" INTEGER NULL, \"created_at\" INTEGER NOT NULL " + now + ", "
              "\"updated_at\" INTEGER NOT NULL " + now + ", \"release_date\" INTEGER NULL, "
              "\"created_by\" TEXT NOT NULL REFERENCES users (id), \"created_device_id\" TEXT NULL, "
              "\"special_instructions\" TEXT NULL, \"condition_notes\" TEXT NULL, "
              "\"sync_status\" TEXT NOT NULL DEFAULT 'pending', "
              "\"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, 1)), PRIMARY KEY (\"id\"));");

    EXPECT_EQ(SyncQueueData::shape().createStatement(),
              "CREATE TABLE IF NOT EXISTS \"sync_queue\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
              "\"record_id\" TEXT NOT NULL, \"target_table\" TEXT NOT NULL, \"operation\" TEXT NOT NULL, "
              "\"payload\" TEXT NOT NULL, \"created_at\" INTEGER NOT NULL " + now + ", "
              "\"retry_count\" INTEGER NOT NULL DEFAULT 0, \"last_error\" TEXT NULL, "
              "\"status\" TEXT NOT NULL DEFAULT 'pending');");

    const QString addOns = OrderAddOn::shape().createStatement();
    // Only add-ons declare ON DELETE CASCADE to orders. Payments reference orders without it.
    EXPECT_TRUE(addOns.contains("\"order_id\" TEXT NOT NULL REFERENCES orders (id) ON DELETE CASCADE, ")) << addOns.toStdString();
    EXPECT_TRUE(addOns.contains("\"inventory_linked\" INTEGER NOT NULL DEFAULT 0 CHECK (\"inventory_linked\" IN (0, 1)), "
                                "\"inventory_item_id\" TEXT NULL REFERENCES inventory_items (id), "));
    EXPECT_TRUE(Payment::shape().createStatement().contains("\"order_id\" TEXT NOT NULL REFERENCES orders (id), "));
    EXPECT_TRUE(OrderItem::shape().createStatement().contains("\"weight\" REAL NOT NULL DEFAULT 0.0, "));
}

// Each table inserted with only what it requires: every other column shows
// its documented default.
TEST_F(OrderTablesTest, InsertWithOnlyRequiredValuesGivesTheDefaults)
{
    // expected lists every key except the id and the keys in now. now names the columns that
    // default to the current time.
    struct Case {
        const char *table;
        std::function<Json()> insert; // returns the stored row's JSON
        Json expected;                 // every key but the id and the "now" dates
        std::vector<std::string> now;
    };
    const std::vector<Case> cases{
        {"orders",
         [&] { return await(db->insertReturning(order({}, "b1", "N1", "C1"))).toJson(); },
         Json{{"businessId", "b1"}, {"branchId", nullptr}, {"orderNumber", "N1"}, {"claimNumber", "C1"},
              {"customerId", "c1"}, {"orderType", "walkin"}, {"status", "received"}, {"priority", "normal"},
              {"totalAmount", 0}, {"amountPaid", 0}, {"balance", 0}, {"paymentStatus", "unpaid"},
              {"deliveryAddress", nullptr}, {"deliveryFee", 0}, {"estimatedCompletionDate", nullptr},
              {"releaseDate", nullptr}, {"createdBy", "u1"}, {"createdDeviceId", nullptr},
              {"specialInstructions", nullptr}, {"conditionNotes", nullptr}, {"syncStatus", "pending"},
              {"isDeleted", false}},
         {"createdAt", "updatedAt"}},
        {"order_items",
         [&] {
             return await(db->insertReturning(OrderItemsCompanion{.businessId = "b1", .orderId = "o1", .category = "regularClothes"}))
                 .toJson();
         },
         Json{{"businessId", "b1"}, {"orderId", "o1"}, {"category", "regularClothes"}, {"weight", 0.0},
              {"pricePerKg", 0}, {"subtotal", 0}, {"syncStatus", "pending"}},
         {}},
        {"order_services",
         [&] {
             return await(db->insertReturning(OrderServicesCompanion{.businessId = "b1", .orderId = "o1", .serviceName = "Wash"}))
                 .toJson();
         },
         Json{{"businessId", "b1"}, {"orderId", "o1"}, {"serviceName", "Wash"}, {"price", 0}, {"pricingType", "fixed"},
              {"quantity", 1}, {"subtotal", 0}, {"syncStatus", "pending"}},
         {}},
        {"order_add_ons",
         [&] {
             return await(db->insertReturning(OrderAddOnsCompanion{.businessId = "b1", .orderId = "o1", .productName = "Softener"}))
                 .toJson();
         },
         Json{{"businessId", "b1"}, {"orderId", "o1"}, {"productName", "Softener"}, {"quantity", 1}, {"unitPrice", 0},
              {"totalPrice", 0}, {"inventoryLinked", false}, {"inventoryItemId", nullptr}, {"syncStatus", "pending"}},
         {}},
        {"payments",
         [&] { return await(db->insertReturning(PaymentsCompanion::insert("b1", "o1", 15000, "u1"))).toJson(); },
         Json{{"businessId", "b1"}, {"orderId", "o1"}, {"amount", 15000}, {"method", "cash"}, {"referenceNumber", nullptr},
              {"recordedBy", "u1"}, {"syncStatus", "pending"}},
         {"paymentDate"}},
        {"customers",
         [&] { return await(db->insertReturning(CustomersCompanion::insert("b1", "Maria"))).toJson(); },
         Json{{"businessId", "b1"}, {"name", "Maria"}, {"phone", nullptr}, {"address", nullptr}, {"notes", nullptr},
              {"lastOrderDate", nullptr}, {"syncStatus", "pending"}, {"isDeleted", false}},
         {"createdAt", "updatedAt"}},
        {"branches",
         [&] { return await(db->insertReturning(BranchesCompanion::insert("b1", "Main Branch"))).toJson(); },
         Json{{"businessId", "b1"}, {"name", "Main Branch"}, {"address", nullptr}, {"syncStatus", "pending"},
              {"isDeleted", false}},
         {"createdAt", "updatedAt"}},
        {"sync_queue",
         [&] { return await(db->insertReturning(SyncQueueCompanion::insert("CREATE", "{}", "o1", "orders"))).toJson(); },
         Json{{"recordId", "o1"}, {"targetTable", "orders"}, {"operation", "CREATE"}, {"payload", "{}"},
              {"retryCount", 0}, {"lastError", nullptr}, {"status", "pending"}},
         {"createdAt"}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        // These bracket the insert in whole seconds, so a now-column must fall between them.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const Json row = c.insert();
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        // The sync_queue id is an autoincrement integer; every other table's id is a generated v4
        // uuid.
        if (std::string(c.table) == "sync_queue")
            EXPECT_TRUE(row["id"].is_number_integer() && row["id"].get<qint64>() > 0) << row.dump();
        else
            EXPECT_TRUE(isUuidV4(row["id"])) << row.dump();
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (it.key() == "id")
                continue;
            // Now-columns are stored in seconds but appear in JSON in milliseconds, so ms % 1000
            // must be 0.
            if (std::find(c.now.begin(), c.now.end(), it.key()) != c.now.end()) {
                const qint64 ms = it.value().get<qint64>();
                EXPECT_EQ(ms % 1000, 0) << it.key();
                EXPECT_GE(ms / 1000, before) << it.key();
                EXPECT_LE(ms / 1000, after) << it.key();
                continue;
            }
            // Stops on a key the case does not list, so a new column cannot pass unchecked.
            ASSERT_TRUE(c.expected.contains(it.key())) << "unchecked key " << it.key();
            EXPECT_EQ(it.value(), c.expected[it.key()]) << it.key();
        }
        // Counts the expected keys, the now keys and the id, so a key missing from the row also
        // fails.
        EXPECT_EQ(row.size(), c.expected.size() + c.now.size() + 1);
    }
    // The weight is a real even at its default.
    EXPECT_TRUE(await(db->select<OrderItem>()).front().toJson()["weight"].is_number_float());
}

TEST_F(OrderTablesTest, RequiredValuesAreNamedWhenMissing)
{
    struct Case {
        const char *table;
        std::function<void()> insert;
        QStringList missing;
    };
    // Each insert omits some required values, and missing lists exactly those.
    const std::vector<Case> cases{
        {"orders", [&] { await(db->insert(OrdersCompanion{.businessId = "b1"})); },
         {"orderNumber", "claimNumber", "customerId", "createdBy"}},
        {"order_items", [&] { await(db->insert(OrderItemsCompanion{})); }, {"businessId", "orderId", "category"}},
        {"order_services", [&] { await(db->insert(OrderServicesCompanion{.orderId = "o"})); }, {"businessId", "serviceName"}},
        {"order_add_ons", [&] { await(db->insert(OrderAddOnsCompanion{.businessId = "b"})); }, {"orderId", "productName"}},
        {"payments", [&] { await(db->insert(PaymentsCompanion{.businessId = "b", .orderId = "o"})); }, {"amount", "recordedBy"}},
        {"customers", [&] { await(db->insert(CustomersCompanion{.phone = "0917"})); }, {"businessId", "name"}},
        {"branches", [&] { await(db->insert(BranchesCompanion{.businessId = "b"})); }, {"name"}},
        {"sync_queue", [&] { await(db->insert(SyncQueueCompanion{.recordId = "r"})); }, {"targetTable", "operation", "payload"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        try {
            c.insert();
            ADD_FAILURE() << "insert was not refused";
        } catch (const InvalidDataException &e) {
            const QString message = QString::fromUtf8(e.what());
            // The phrase must appear once per missing value. Each value appears on its own "•
            // name: ...\n" line.
            int reported = int(message.count(QStringLiteral("This value was required, but isn't present")));
            EXPECT_EQ(reported, c.missing.size()) << e.what();
            for (const QString &field : c.missing)
                EXPECT_TRUE(message.contains("• " + field + ": This value was required, but isn't present\n")) << e.what();
        }
        // A refused insert stores nothing.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + c.table), 0);
    }
}

TEST_F(OrderTablesTest, OrderAndClaimNumbersStayTakenAcrossSoftDeletesAndBusinesses)
{
    // o1 is soft deleted: the row stays, and its numbers with it.
    await(db->insert(order("o1", "bizA", "QV-bizA-20260101-000000", "CLAIM001")));
    await(db->update(OrdersCompanion{.isDeleted = true}, db->orders().id.eq(QString("o1"))));

    struct Case {
        const char *name;
        OrdersCompanion rec;
        bool refused;
    };
    // Both numbers are unique across all businesses, and a soft delete does not free them. The
    // claim comparison is case-sensitive, so "claim001" is accepted next to "CLAIM001".
    const std::vector<Case> cases{
        {"same order number, other business", order("o2", "bizB", "QV-bizA-20260101-000000", "CLAIM002"), true},
        {"same claim, other business", order("o3", "bizB", "QV-bizB-20260101-000000", "CLAIM001"), true},
        {"same claim, same business", order("o4", "bizA", "QV-bizA-20260101-000001", "CLAIM001"), true},
        {"claim differing in case", order("o5", "bizA", "QV-bizA-20260101-000002", "claim001"), false},
        {"both new", order("o6", "bizB", "QV-bizB-20260101-000000", "CLAIM003"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isUniqueViolation([&] { await(db->insert(c.rec)); }), c.refused);
    }
    // Three orders: o1, o5 and o6.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders"), 3);

    // No other uniqueness: the same customer and branch twice are both stored,
    // and an order may name a customer that does not exist.
    auto ana = CustomersCompanion::insert("bizA", "Ana");
    ana.phone = "0917";
    await(db->insert(ana));
    await(db->insert(ana));
    await(db->insert(BranchesCompanion::insert("bizA", "Main")));
    await(db->insert(BranchesCompanion::insert("bizA", "Main")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM customers"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM branches"), 2);
}

namespace {
// Reads every row of the table, turns each into JSON and back, and expects
// the same record; then writes the record back over itself by id.
template <typename Row>
void expectJsonRoundTrip(AppDatabase &db)
{
    // Every stored row of Row must survive toJson then fromJson, directly and through text. It is
    // then upserted over itself by id. Rows seeded with their nullable columns both filled and
    // null exercise both forms.
    const auto rows = await(db.select<Row>());
    ASSERT_FALSE(rows.empty()) << Row::className();
    for (const Row &row : rows) {
        const Json j = row.toJson();
        EXPECT_EQ(Row::fromJson(j), row) << j.dump();
        EXPECT_EQ(Row::fromJson(Json::parse(j.dump())), row) << "through text: " << j.dump();
        await(db.insertOnConflictUpdate(Row::fromJson(j)));
    }
    // After all rows are written back, the table reads back equal to the first read.
    EXPECT_EQ(await(db.select<Row>()), rows) << Row::className();
}
} // namespace

TEST_F(OrderTablesTest, JsonRoundTripOfEverySyncedTable)
{
    // Whole seconds in local time, so every date survives the seconds stored in the columns.
    const QDateTime at(QDate(2026, 2, 3), QTime(9, 30, 15), Qt::LocalTime);
    // Rows with every nullable column filled, and rows with them null.
    await(db->insert(OrdersCompanion{
        .id = "o1", .businessId = "b1", .branchId = "br1", .orderNumber = "N1", .claimNumber = "C1", .customerId = "c1",
        .orderType = "delivery", .status = "washing", .priority = "urgent", .totalAmount = 25050, .amountPaid = 10000,
        .balance = 15050, .paymentStatus = "partial", .deliveryAddress = "Rizal St.", .deliveryFee = 5000,
        .estimatedCompletionDate = at.addDays(2), .createdAt = at, .updatedAt = at, .releaseDate = at.addDays(3),
        .createdBy = "u1", .createdDeviceId = "d1", .specialInstructions = "Gentle", .conditionNotes = "Stain",
        .syncStatus = "synced", .isDeleted = true}));
    await(db->insert(order("o2", "b1", "N2", "C2")));
    await(db->insert(OrderItemsCompanion{.businessId = "b1", .orderId = "o1", .category = "beddings", .weight = 3.25,
                                         .pricePerKg = 4000, .subtotal = 13000}));
    await(db->insert(OrderServicesCompanion{.businessId = "b1", .orderId = "o1", .serviceName = "Wash & Fold", .price = 12000,
                                            .pricingType = "per_load", .quantity = 2, .subtotal = 24000}));
    await(db->insert(OrderAddOnsCompanion{.businessId = "b1", .orderId = "o1", .productName = "Detergent", .quantity = 2,
                                          .unitPrice = 1500, .totalPrice = 3000, .inventoryLinked = true, .inventoryItemId = "i1"}));
    // Only the required values: inventoryItemId stays absent and inventoryLinked takes its
    // default.
    await(db->insert(OrderAddOnsCompanion{.businessId = "b1", .orderId = "o1", .productName = "By hand"}));
    auto gcash = PaymentsCompanion::insert("b1", "o1", 10000, "u1");
    gcash.method = "gcash";
    gcash.referenceNumber = "REF-9";
    gcash.paymentDate = at;
    await(db->insert(gcash));
    await(db->insert(PaymentsCompanion::insert("b1", "o1", 500, "u1")));
    await(db->insert(CustomersCompanion{.businessId = "b1", .name = "Maria", .phone = "0917", .address = "Cebu",
                                        .notes = "VIP", .lastOrderDate = at}));
    await(db->insert(CustomersCompanion::insert("b1", "Ben")));
    auto branch = BranchesCompanion::insert("b1", "North");
    branch.address = "Quezon City";
    await(db->insert(branch));
    await(db->insert(BranchesCompanion::insert("b1", "South")));

    expectJsonRoundTrip<Order>(*db);
    expectJsonRoundTrip<OrderItem>(*db);
    expectJsonRoundTrip<OrderService>(*db);
    expectJsonRoundTrip<OrderAddOn>(*db);
    expectJsonRoundTrip<Payment>(*db);
    expectJsonRoundTrip<Customer>(*db);
    expectJsonRoundTrip<Branch>(*db);

    // A hand-typed add-on: null in JSON, and no entry in the column map that inserts take.
    SelectOptions byHandOnly;
    byHandOnly.where = db->orderAddOns().productName.eq(QString("By hand"));
    const auto byHand = await(db->select<OrderAddOn>(byHandOnly)).front();
    EXPECT_TRUE(byHand.toJson()["inventoryItemId"].is_null());
    EXPECT_EQ(byHand.toJson()["inventoryLinked"], false);
    // toColumns yields index and value pairs; the absent item id must have no pair, so an insert
    // from this record leaves the column to the database.
    const int itemIdColumn = OrderAddOn::shape().indexOfSql("inventory_item_id");
    for (const auto &entry : byHand.toColumns())
        EXPECT_NE(entry.first, itemIdColumn);
}

TEST_F(OrderTablesTest, OrdersFromJsonAndInboundWrites)
{
    await(db->insert(order("o1", "b1", "N1", "C1")));
    await(db->update(OrdersCompanion{.branchId = "br1"}, db->orders().id.eq(QString("o1"))));
    const Order stored = *await(db->getOrderById("o1"));
    Json j = stored.toJson();

    // Money is integer centavos: a real is refused; dates may come as ISO text.
    Json real = j;
    // 1500.0 is refused even though it is a whole number, because money must be an integer.
    real["totalAmount"] = 1500.0;
    EXPECT_THROW(Order::fromJson(real), JsonReadException);
    Json iso = j;
    iso["createdAt"] = "2026-01-05T08:00:00Z";
    // 2026-01-05 08:00 UTC is 1767600000000 ms since the epoch.
    EXPECT_EQ(Order::fromJson(iso).createdAt.toMSecsSinceEpoch(), 1767600000000);
    Json noSync = j;
    noSync.erase("syncStatus");
    // syncStatus has no fallback when reading JSON: a missing key throws.
    EXPECT_THROW(Order::fromJson(noSync), JsonReadException);

    // An inbound row with a null branch keeps the local branch; a given one overwrites it.
    j["branchId"] = nullptr;
    j["status"] = "ready";
    await(db->insertOnConflictUpdate(Order::fromJson(j)));
    EXPECT_EQ(await(db->getOrderById("o1"))->branchId, std::optional<QString>("br1"));
    EXPECT_EQ(await(db->getOrderById("o1"))->status, "ready");
    // A given branch overwrites the local one.
    j["branchId"] = "br2";
    await(db->insertOnConflictUpdate(Order::fromJson(j)));
    EXPECT_EQ(await(db->getOrderById("o1"))->branchId, std::optional<QString>("br2"));

    // A status change touches only what it makes present.
    const Order before = *await(db->getOrderById("o1"));
    const QDateTime changedAt = QDateTime::currentDateTime().addSecs(60);
    await(db->update(OrdersCompanion{.status = "completed", .updatedAt = changedAt, .syncStatus = "pending"},
                     db->orders().id.eq(QString("o1"))));
    const Order after = *await(db->getOrderById("o1"));
    EXPECT_EQ(after.status, "completed");
    EXPECT_EQ(after.updatedAt.toSecsSinceEpoch(), changedAt.toSecsSinceEpoch());
    // Equal to the earlier row with only the three given fields changed, so the update wrote
    // nothing else.
    EXPECT_EQ(after, before.copyWith({.status = "completed", .updatedAt = after.updatedAt, .syncStatus = "pending"}));

    // The queued copy keeps its milliseconds until it is stored.
    const QDateTime withMs(QDate(2026, 1, 5), QTime(10, 0, 0, 123));
    // A copy that has not been stored keeps 123 ms in its JSON.
    EXPECT_EQ(after.copyWith({.updatedAt = withMs}).toJson()["updatedAt"].get<qint64>() % 1000, 123);
}

TEST_F(OrderTablesTest, TextFormsAndSoftDeleteCopies)
{
    // Present fields print as Value(...) and absent ones as absent. The text ends with rowid,
    // which the table has no column for.
    const QString companion = OrdersCompanion{.id = "o1"}.toString();
    EXPECT_TRUE(companion.startsWith("OrdersCompanion(id: Value(o1), businessId: absent")) << companion.toStdString();
    EXPECT_TRUE(companion.endsWith(", isDeleted: absent, rowid: absent)")) << companion.toStdString();
    const QString queue = SyncQueueCompanion::insert("CREATE", "{}", "o1", "orders").toString();
    EXPECT_TRUE(queue.startsWith("SyncQueueCompanion(id: absent, recordId: Value(o1)")) << queue.toStdString();
    EXPECT_TRUE(queue.endsWith("status: absent)")) << queue.toStdString();

    const Customer c = await(db->insertReturning(CustomersCompanion::insert("b1", "Ana")));
    EXPECT_TRUE(c.toString().startsWith("Customer(id: " + c.id + ", businessId: b1, name: Ana, phone: null"));
    await(db->update(CustomersCompanion{.syncStatus = "synced"}, db->customers().id.eq(c.id)));
    const Customer synced = *await(db->getCustomerById(c.id));
    // copyWith changes only the given fields: updatedAt is unchanged, and copying back restores a
    // record equal to the stored one with the same hash.
    const Customer deleted = synced.copyWith({.syncStatus = "pending", .isDeleted = true});
    EXPECT_EQ(deleted.updatedAt, synced.updatedAt);
    EXPECT_NE(deleted, synced);
    EXPECT_EQ(deleted.copyWith({.syncStatus = "synced", .isDeleted = false}), synced);
    EXPECT_EQ(deleted.copyWith({.syncStatus = "synced", .isDeleted = false}).hash(), synced.hash());
}

// AUTOINCREMENT never reuses a key: after every item is deleted, the next key is still larger than
// the second.
TEST_F(OrderTablesTest, SyncQueueKeysOnlyGrow)
{
    const qint64 first = await(db->insert(SyncQueueCompanion::insert("CREATE", "{\"id\":\"o1\"}", "o1", "orders")));
    const qint64 second = await(db->insert(SyncQueueCompanion::insert("UPDATE", "{\"id\":\"o1\"}", "o1", "orders")));
    EXPECT_GT(second, first);
    await(db->deleteWhere<SyncQueueData>(Expr::always()));
    const qint64 third = await(db->insert(SyncQueueCompanion::insert("DELETE", "{}", "o1", "orders")));
    EXPECT_GT(third, second);

    // Only the third item is left, and it is pending. Its JSON keys follow the table's column
    // order.
    const auto rows = await(db->getPendingSyncItems());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, third);
    EXPECT_EQ(keysOf(rows[0].toJson()), (std::vector<std::string>{"id", "recordId", "targetTable", "operation", "payload",
                                                                  "createdAt", "retryCount", "lastError", "status"}));
}

// Deleting an order wakes watchers of order_items and order_add_ons but not of payments. The
// counts show that no line row is removed.
TEST_F(OrderTablesTest, DeletingOrdersWakesWatchersOfTheLinesButRemovesNoLine)
{
    await(db->insert(order("o1", "b1", "N1", "C1")));
    await(db->insert(OrderItemsCompanion{.businessId = "b1", .orderId = "o1", .category = "regularClothes"}));
    await(db->insert(PaymentsCompanion::insert("b1", "o1", 100, "u1")));

    auto items = db->watchTables({"order_items"});
    auto addOns = db->watchTables({"order_add_ons"});
    auto payments = db->watchTables({"payments"});
    QSignalSpy itemsSpy(items.get(), &TableWatch::triggered);
    QSignalSpy addOnsSpy(addOns.get(), &TableWatch::triggered);
    QSignalSpy paymentsSpy(payments.get(), &TableWatch::triggered);

    // A soft delete is an update: it wakes no line watcher.
    await(db->update(OrdersCompanion{.isDeleted = true}, db->orders().id.eq(QString("o1"))));
    EXPECT_EQ(itemsSpy.count(), 0);

    // The delete returns the one row removed.
    EXPECT_EQ(await(db->deleteWhere<Order>(db->orders().id.eq(QString("o1")))), 1);
    EXPECT_EQ(itemsSpy.count(), 1);
    EXPECT_EQ(addOnsSpy.count(), 1);
    EXPECT_EQ(paymentsSpy.count(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_items"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM payments"), 1);

    // A delete that matches nothing wakes nobody.
    await(db->deleteWhere<Order>(db->orders().id.eq(QString("o1"))));
    // Deleting o1 again matches no row, and the count stays at 1.
    EXPECT_EQ(itemsSpy.count(), 1);
}

TEST_F(OrderTablesTest, DescriptorsAreBuiltOnceAndComparedByTable)
{
    // orders() returns the same object each time. An alias made with as() compares unequal,
    // because comparison includes the name used.
    EXPECT_EQ(&db->orders(), &db->orders());
    EXPECT_EQ(db->orders(), db->orders());
    EXPECT_FALSE(db->orders() == db->orders().as("excluded"));
    // ref() gives the quoted column name.
    EXPECT_EQ(db->orders().orderNumber.ref(), "\"order_number\"");
    EXPECT_EQ(db->syncQueue().tableName(), "sync_queue");
    EXPECT_EQ(db->orderAddOns().tableName(), "order_add_ons");
}

// Typed selects read records straight from the statement on the database thread.
TEST_F(OrderTablesTest, TypedReadsKeepEveryDateAndFailWholeOnANull)
{
    // Seconds that share a slot of the reader's date cache, repeated and interleaved.
    const qint64 base = 1767225600;
    // The values repeat and interleave, so a cached date for one second must never be handed to a
    // row of another.
    const std::vector<qint64> seconds{base, base + 16, base, base + 32, base + 16, base + 1};
    for (size_t i = 0; i < seconds.size(); ++i) {
        auto c = CustomersCompanion::insert("b1", QString::number(i));
        c.createdAt = QDateTime::fromSecsSinceEpoch(seconds[i]);
        // updatedAt takes the next value in the list, wrapping around, so row 0 is created at base
        // and updated at base + 16.
        c.updatedAt = QDateTime::fromSecsSinceEpoch(seconds[(i + 1) % seconds.size()]);
        await(db->insert(c));
    }
    // An empty search returns all six customers of "b1"; index i is expected to be the i-th
    // insert.
    const auto rows = await(db->searchCustomers("", "b1"));
    ASSERT_EQ(rows.size(), seconds.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].createdAt.toSecsSinceEpoch(), seconds[i]) << i;
        EXPECT_EQ(rows[i].updatedAt.toSecsSinceEpoch(), seconds[(i + 1) % seconds.size()]) << i;
        // Dates are read back in local time.
        EXPECT_EQ(rows[i].createdAt.timeSpec(), Qt::LocalTime);
    }

    // A null in a non-null column fails the whole read; the statement is
    // left ready, so the same text runs again afterwards.
    const QString text = "SELECT id, business_id, CASE WHEN name = '3' THEN NULL ELSE name END AS name, phone, address, notes, "
                         "created_at, updated_at, last_order_date, sync_status, is_deleted FROM customers ORDER BY rowid";
    EXPECT_THROW(await(db->transaction([text](Transaction &tx) { return selectRows<Customer>(tx.connection(), Statement{text, {}, {}, WriteKind::None}); })),
                 NullValueException);
    // With no name equal to "3" left, the same text reads all six rows.
    await(db->update(CustomersCompanion{.name = "three"}, db->customers().name.eq(QString("3"))));
    const auto again = await(db->transaction([text](Transaction &tx) { return selectRows<Customer>(tx.connection(), Statement{text, {}, {}, WriteKind::None}); }));
    EXPECT_EQ(again.size(), seconds.size());
}
