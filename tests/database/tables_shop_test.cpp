/*
 * Tests the shop-side table descriptions and the SQLite tables built from them. It covers column
 * field names, which columns an insert must supply, the order tables are created in, the exact
 * CREATE statements, the defaults a minimal insert reads back, refusal of incomplete inserts, JSON
 * round trips and reading rules, row equality and copyWith, and which constraints the engine
 * enforces. The ShopTableDescriptions tests inspect TableDescription objects alone. The
 * ShopTablesTest cases go through the fixture's db, sql and scalar members and wait on insert and
 * select results with await.
 */
#include "db_fixture.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace qv;
using namespace qv::db;
using qv::test::await;

namespace {

// The ten shop table descriptions, built once on first call as a function-local static. The
// field-name test walks all of them, and the create-order test checks that each one appears in
// schemaTables().
const std::vector<const TableDescription *> &shopTables()
{
    static const std::vector<const TableDescription *> tables{
        &InventoryItem::shape(), &ShopService::shape(), &ShopSetting::shape(), &InventoryMovement::shape(), &Expense::shape(),
        &ActivityLog::shape(),   &PrinterSetting::shape(), &Shift::shape(),      &Device::shape(),            &SmsTemplate::shape(),
    };
    return tables;
}

// Drops every underscore and uppercases the character after it, so "min_stock_level" becomes
// "minStockLevel". A trailing underscore simply disappears. With a doubled underscore the second
// one only sets the flag again, so "a__b" becomes "aB".
QString camelCase(const QString &snake)
{
    QString out;
    // Set by an underscore and cleared after the next kept character, so only that one character
    // is uppercased.
    bool upper = false;
    for (const QChar c : snake) {
        if (c == QLatin1Char('_')) {
            upper = true;
            continue;
        }
        out += upper ? c.toUpper() : c;
        upper = false;
    }
    return out;
}

// Collects the top-level keys of a JSON object in iteration order. The reading test uses it to
// count how many fields toJson writes.
std::vector<std::string> jsonKeys(const Json &j)
{
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// What a column of a freshly inserted row must hold.
enum class Made { Uuid, Now };
using Expected = std::variant<SqlValue, Made>;

// A default SqlValue is what a NULL column reads back as in the comparisons below.
const SqlValue kNull{};
// SqlValue is a std::variant, and variant equality also compares the held alternative. So i(0) and
// r(0.0) differ, and the expectations pin down whether a column is stored as INTEGER or REAL.
SqlValue i(qint64 v) { return v; }
SqlValue r(double v) { return v; }
SqlValue t(const char *v) { return QString::fromUtf8(v); }

} // namespace

// Gives the TEST_F cases the fixture's db, sql and scalar members.
class ShopTablesTest : public test::DbTest {};

TEST(ShopTableDescriptions, FieldNamesAreTheCamelCaseOfTheColumns)
{
    // The table's SQL name is streamed into each failure message so a mismatch names its table.
    for (const TableDescription *shape : shopTables()) {
        for (const auto &c : shape->columns)
            EXPECT_EQ(c.field, camelCase(c.sqlName)) << shape->sqlName.toStdString();
    }
}

// Lists, per table, the fields an insert must give, in column declaration order. QStringList
// equality is order-sensitive, so reordering columns in a description also fails here. id appears
// in no list.
TEST(ShopTableDescriptions, ColumnsRequiredAtInsert)
{
    const std::vector<std::pair<const TableDescription *, QStringList>> cases{
        {&InventoryItem::shape(), {"businessId", "name"}},
        {&InventoryMovement::shape(), {"businessId", "inventoryId", "previousQty", "changeQty", "newQty", "reason", "employeeId"}},
        {&ShopService::shape(), {"businessId", "name"}},
        {&Expense::shape(), {"businessId", "amount", "category", "recordedBy"}},
        {&ShopSetting::shape(), {"businessId"}},
        {&SmsTemplate::shape(), {"businessId"}},
        {&Shift::shape(), {"businessId", "userId", "clockIn"}},
        {&ActivityLog::shape(), {"businessId", "employeeId", "action"}},
        {&PrinterSetting::shape(), {"deviceId"}},
        {&Device::shape(), {"businessId", "deviceId", "deviceName", "platform"}},
    };
    for (const auto &[shape, expected] : cases) {
        QStringList required;
        for (const auto &c : shape->columns) {
            if (c.requiredAtInsert())
                required << c.field;
        }
        EXPECT_EQ(required, expected) << shape->sqlName.toStdString();
    }
}

// schemaTables() must be a subsequence of createOrder: every table must be present and each index
// must be strictly greater than the one before. In this list users and inventory_items, which
// inventory_movements references, both come before it.
TEST(ShopTableDescriptions, CreateOrderAmongAllTables)
{
    const QStringList createOrder{"users",         "customers",          "orders",   "order_items",   "order_services",
                                  "inventory_items", "order_add_ons",    "payments", "shop_services", "shop_settings",
                                  "inventory_movements", "expenses",     "activity_logs", "printer_settings", "shifts",
                                  "branches",      "devices",            "sync_queue", "sms_templates"};
    int last = -1;
    for (const TableDescription *shape : schemaTables()) {
        // indexOf returns -1 for an unknown name, which the ASSERT_GE below turns into a hard
        // stop.
        const int at = int(createOrder.indexOf(shape->sqlName));
        ASSERT_GE(at, 0) << shape->sqlName.toStdString();
        EXPECT_GT(at, last) << shape->sqlName.toStdString();
        last = at;
    }
    // Every shop description must also be registered in schemaTables(), not just described.
    for (const TableDescription *mine : shopTables())
        EXPECT_NE(std::find(schemaTables().begin(), schemaTables().end(), mine), schemaTables().end()) << mine->sqlName.toStdString();
}

TEST(ShopTableDescriptions, CreateStatements)
{
    // The timestamp default stores Unix time as whole seconds in an INTEGER column.
    const QString now = "DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";
    // Builds one display switch column: a 0/1 INTEGER defaulting to 1, guarded by a CHECK. It ends
    // with ", " so the next column can follow directly.
    auto sw = [](const char *c) { return QStringLiteral("\"%1\" INTEGER NOT NULL DEFAULT 1 CHECK (\"%1\" IN (0, 1)), ").arg(c); };
    QString shopSettings = "CREATE TABLE IF NOT EXISTS \"shop_settings\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NOT NULL, "
                           "\"shop_name\" TEXT NOT NULL DEFAULT 'My Laundry Shop', \"address\" TEXT NULL, \"phone\" TEXT NULL, "
                           "\"email\" TEXT NULL, \"logo_path\" TEXT NULL, \"receipt_header\" TEXT NULL, "
                           "\"receipt_footer\" TEXT NOT NULL DEFAULT 'Thank you for your business!', \"business_hours\" TEXT NULL, "
                           "\"currency\" TEXT NOT NULL DEFAULT 'PHP', \"currency_symbol\" TEXT NOT NULL DEFAULT '₱', "
                           "\"tax_enabled\" INTEGER NOT NULL DEFAULT 0 CHECK (\"tax_enabled\" IN (0, 1)), "
                           "\"tax_rate\" REAL NOT NULL DEFAULT 0.0, \"gcash_qr_path\" TEXT NULL, \"maya_qr_path\" TEXT NULL, "
                           "\"gcash_number\" TEXT NULL, \"maya_number\" TEXT NULL, ";
    // These switches are appended in this order, which must match the column order in the
    // description because the statement is compared as one exact string.
    for (const char *c : {"show_logo", "show_shop_name", "show_contact", "show_address", "show_service", "show_date", "show_type",
                          "show_laundry_items", "show_add_ons", "show_subtotal", "show_total", "show_paid", "show_balance",
                          "show_claim_stub"})
        shopSettings += sw(c);
    // The bookkeeping columns close the list, and the primary key is declared as a separate clause
    // after them.
    shopSettings += "\"created_at\" INTEGER NOT NULL " + now + ", \"updated_at\" INTEGER NOT NULL " + now
        + ", \"sync_status\" TEXT NOT NULL DEFAULT 'pending', "
          "\"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, 1)), PRIMARY KEY (\"id\"));";
    EXPECT_EQ(ShopSetting::shape().createStatement(), shopSettings);

    // The REFERENCES clauses appear in the text here; the last test shows inserts still succeed
    // without matching rows.
    EXPECT_EQ(InventoryMovement::shape().createStatement(),
              "CREATE TABLE IF NOT EXISTS \"inventory_movements\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NOT NULL, "
              "\"inventory_id\" TEXT NOT NULL REFERENCES inventory_items (id), \"previous_qty\" REAL NOT NULL, "
              "\"change_qty\" REAL NOT NULL, \"new_qty\" REAL NOT NULL, \"reason\" TEXT NOT NULL, "
              "\"employee_id\" TEXT NOT NULL REFERENCES users (id), \"date\" INTEGER NOT NULL "
                  + now + ", \"sync_status\" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY (\"id\"));");

    // device_id carries UNIQUE on this table only; the printer_settings table below has no such
    // constraint.
    EXPECT_EQ(Device::shape().createStatement(),
              "CREATE TABLE IF NOT EXISTS \"devices\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NOT NULL, "
              "\"device_id\" TEXT NOT NULL UNIQUE, \"device_name\" TEXT NOT NULL, \"platform\" TEXT NOT NULL, "
              "\"last_seen_at\" INTEGER NOT NULL "
                  + now + ", \"created_at\" INTEGER NOT NULL " + now + ", PRIMARY KEY (\"id\"));");

    EXPECT_EQ(PrinterSetting::shape().createStatement(),
              "CREATE TABLE IF NOT EXISTS \"printer_settings\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NULL, "
              "\"device_id\" TEXT NOT NULL, \"device_name\" TEXT NULL, \"device_address\" TEXT NULL, "
              "\"paper_width\" TEXT NOT NULL DEFAULT '58mm', "
              "\"is_connected\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_connected\" IN (0, 1)), PRIMARY KEY (\"id\"));");
}

// Each table with only the columns an insert must give: every other column
// reads back with its documented default, in the documented column order.
TEST_F(ShopTablesTest, DefaultsOfARowInsertedWithOnlyRequiredColumns)
{
    // Booleans read back as the integers 1 and 0, so T and F are integer SqlValues.
    const SqlValue T = i(1), F = i(0);
    struct Case {
        QString table;
        std::function<void()> insert;
        std::vector<std::pair<QString, Expected>> columns;
    };
    // Each case names its table, writes one row with only the required columns, and lists every
    // column in SELECT * order. printer_settings and devices are filled with raw SQL. Both use
    // 'dev-1' without conflict because they are different tables.
    const std::vector<Case> cases{
        {"inventory_items",
         [&] { await(db->insert(InventoryItemsCompanion::insert("b1", "Detergent"))); },
         {{"id", Made::Uuid}, {"business_id", t("b1")}, {"branch_id", kNull}, {"name", t("Detergent")}, {"category", kNull},
          {"sku", kNull}, {"current_qty", r(0.0)}, {"unit", t("piece")}, {"min_stock_level", r(0.0)}, {"purchase_cost", i(0)},
          {"selling_price", i(0)}, {"supplier", kNull}, {"image_path", kNull}, {"created_at", Made::Now},
          {"updated_at", Made::Now}, {"sync_status", t("pending")}, {"is_deleted", F}}},
        {"inventory_movements",
         [&] { await(db->insert(InventoryMovementsCompanion::insert("b1", "item-1", 2.5, -0.25, 2.25, "Used", ""))); },
         {{"id", Made::Uuid}, {"business_id", t("b1")}, {"inventory_id", t("item-1")}, {"previous_qty", r(2.5)},
          {"change_qty", r(-0.25)}, {"new_qty", r(2.25)}, {"reason", t("Used")}, {"employee_id", t("")}, {"date", Made::Now},
          {"sync_status", t("pending")}}},
        {"shop_services",
         [&] { await(db->insert(ShopServicesCompanion::insert("b1", "Wash & Fold"))); },
         {{"id", Made::Uuid}, {"business_id", t("b1")}, {"branch_id", kNull}, {"name", t("Wash & Fold")}, {"price", i(0)},
          {"pricing_type", t("per_kg")}, {"min_charge", i(0)}, {"min_weight", r(0.0)}, {"estimated_duration", kNull},
          {"is_active", T}, {"category", kNull}, {"sync_status", t("pending")}}},
        {"expenses",
         [&] { await(db->insert(ExpensesCompanion::insert("b1", 150000, "rent", "nobody-here"))); },
         {{"id", Made::Uuid}, {"business_id", t("b1")}, {"branch_id", kNull}, {"amount", i(150000)}, {"category", t("rent")},
          {"description", kNull}, {"expense_date", Made::Now}, {"payment_method", t("cash")}, {"recorded_by", t("nobody-here")},
          {"receipt_photo_path", kNull}, {"is_voided", F}, {"void_reason", kNull}, {"sync_status", t("pending")},
          {"is_deleted", F}}},
        {"shop_settings",
         [&] { await(db->insert(ShopSettingsCompanion::insert("b1"))); },
         {{"id", Made::Uuid}, {"business_id", t("b1")}, {"shop_name", t("My Laundry Shop")}, {"address", kNull},
          {"phone", kNull}, {"email", kNull}, {"logo_path", kNull}, {"receipt_header", kNull},
          {"receipt_footer", t("Thank you for your business!")}, {"business_hours", kNull}, {"currency", t("PHP")},
          {"currency_symbol", t("₱")}, {"tax_enabled", F}, {"tax_rate", r(0.0)}, {"gcash_qr_path", kNull},
          {"maya_qr_path", kNull}, {"gcash_number", kNull}, {"maya_number", kNull}, {"show_logo", T}, {"show_shop_name", T},
          {"show_contact", T}, {"show_address", T}, {"show_service", T}, {"show_date", T}, {"show_type", T},
          {"show_laundry_items", T}, {"show_add_ons", T}, {"show_subtotal", T}, {"show_total", T}, {"show_paid", T},
          {"show_balance", T}, {"show_claim_stub", T}, {"created_at", Made::Now}, {"updated_at", Made::Now},
          {"sync_status", t("pending")}, {"is_deleted", F}}},
        {"sms_templates",
         [&] { await(db->insert(SmsTemplatesCompanion::insert("b1"))); },
         {{"id", Made::Uuid}, {"business_id", t("b1")},
          {"received", t("Hi {name}, we received your laundry! Order#: {order_number}")},
          {"ready", t("Hi {name}, your laundry is ready for pickup! Claim#: {claim_number}")},
          {"payment", t("Hi {name}, this is a reminder for your balance of {balance}.")}, {"updated_at", Made::Now},
          {"sync_status", t("pending")}}},
        {"shifts",
         [&] {
             // The 500 ms are dropped on storage, so clock_in is expected as the whole seconds of
             // the same time, i.e. 08:00:00.
             const QDateTime in(QDate(2026, 3, 2), QTime(8, 0, 0, 500));
             await(db->insert(ShiftsCompanion::insert("b1", "u1", in)));
         },
         {{"id", Made::Uuid}, {"business_id", t("b1")}, {"user_id", t("u1")},
          {"clock_in", i(QDateTime(QDate(2026, 3, 2), QTime(8, 0)).toSecsSinceEpoch())}, {"clock_out", kNull},
          {"duration_seconds", i(0)}, {"opening_cash", i(0)}, {"expected_cash", i(0)}, {"actual_cash", kNull},
          {"notes", kNull}, {"sync_status", t("pending")}}},
        {"activity_logs",
         [&] { await(db->insert(ActivityLogsCompanion::insert("b1", "ghost-user", "Created order QV-1"))); },
         {{"id", Made::Uuid}, {"business_id", t("b1")}, {"employee_id", t("ghost-user")}, {"action", t("Created order QV-1")},
          {"related_record", kNull}, {"related_id", kNull}, {"date", Made::Now}, {"reason", kNull},
          {"sync_status", t("pending")}}},
        {"printer_settings",
         [&] { sql("INSERT INTO printer_settings (id, device_id) VALUES ('p1', 'dev-1')"); },
         {{"id", t("p1")}, {"business_id", kNull}, {"device_id", t("dev-1")}, {"device_name", kNull},
          {"device_address", kNull}, {"paper_width", t("58mm")}, {"is_connected", F}}},
        {"devices",
         [&] { sql("INSERT INTO devices (id, business_id, device_id, device_name, platform) VALUES ('d1', 'b1', 'dev-1', 'Till', 'windows')"); },
         {{"id", t("d1")}, {"business_id", t("b1")}, {"device_id", t("dev-1")}, {"device_name", t("Till")},
          {"platform", t("windows")}, {"last_seen_at", Made::Now}, {"created_at", Made::Now}}},
    };

    // Matches a lowercase version-4 UUID: '4' opens the third group and one of 8, 9, a, b opens
    // the fourth.
    const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        // before and after bracket the insert, so any column marked Now must hold a second in
        // [before, after]. Reading the clock in whole seconds on both sides keeps a row stamped in
        // the same second inside the range.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        c.insert();
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        // Each case writes to a different table, so exactly one row is expected even though the
        // cases share one database.
        const QueryResult result = sql("SELECT * FROM \"" + c.table + "\"");
        ASSERT_EQ(result.rows.size(), 1u);
        QStringList names;
        for (const auto &col : c.columns)
            names << col.first;
        // Checks the column names and their order before reading values by position; without it,
        // index k could pair a value with the wrong name.
        ASSERT_EQ(result.columns, names);
        // An ASSERT inside this loop ends the whole test, not just the current case.
        for (size_t k = 0; k < c.columns.size(); ++k) {
            const SqlValue &got = result.rows[0][k];
            const QString &name = c.columns[k].first;
            const Expected &want = c.columns[k].second;
            if (const auto *made = std::get_if<Made>(&want)) {
                if (*made == Made::Uuid) {
                    EXPECT_TRUE(uuid.match(readText(got)).hasMatch()) << name.toStdString();
                } else {
                    // A Now column must be an integer; checking first keeps the std::get calls
                    // below from throwing on another alternative.
                    ASSERT_TRUE(std::holds_alternative<qint64>(got)) << name.toStdString();
                    EXPECT_GE(std::get<qint64>(got), before) << name.toStdString();
                    EXPECT_LE(std::get<qint64>(got), after) << name.toStdString();
                }
            } else {
                // The failure message also prints the stored value as text, which shows the kind
                // of a mismatch such as 0 versus 0.0.
                EXPECT_EQ(got, std::get<SqlValue>(want)) << name.toStdString() << " = " << textForm(readText(got)).toStdString();
            }
        }
    }
}

TEST_F(ShopTablesTest, InsertsMissingARequiredColumnAreRefusedByName)
{
    // Returns the InvalidDataException message, or an empty string if the write succeeds. An empty
    // string contains no bullet, so a missing refusal fails the EXPECT. Other exception types pass
    // straight through.
    auto refusal = [](auto &&write) -> QString {
        try {
            write();
        } catch (const InvalidDataException &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    };
    // Each missing field appears as a bullet line with its camelCase field name followed by this
    // text.
    const QString required = ": This value was required, but isn't present\n";
    // Designated initializers leave the remaining fields unset, so only recordedBy among the
    // required ones is missing.
    ExpensesCompanion expense{.businessId = "b1", .amount = 100, .category = "rent"};
    EXPECT_TRUE(refusal([&] { await(db->insert(expense)); }).contains("• recordedBy" + required));
    ShiftsCompanion shift{.businessId = "b1", .userId = "u1"};
    EXPECT_TRUE(refusal([&] { await(db->insert(shift)); }).contains("• clockIn" + required));
    ShopServicesCompanion service{.businessId = "b1"};
    EXPECT_TRUE(refusal([&] { await(db->insert(service)); }).contains("• name" + required));
    // A default companion misses businessId, the only column sms_templates requires.
    EXPECT_TRUE(refusal([&] { await(db->insert(SmsTemplatesCompanion{})); }).contains("• businessId" + required));
    // All four tables must still be empty, which shows a refused insert writes nothing.
    EXPECT_EQ(scalar("SELECT (SELECT COUNT(*) FROM expenses) + (SELECT COUNT(*) FROM shifts) + "
                     "(SELECT COUNT(*) FROM shop_services) + (SELECT COUNT(*) FROM sms_templates)"),
              0);
}

TEST_F(ShopTablesTest, SyncedRowsSurviveAJsonRoundTrip)
{
    // The 250 ms are dropped when the expense is stored, as the check at the end of the test
    // shows.
    const QDateTime when(QDate(2026, 2, 14), QTime(9, 30, 15, 250));

    // Optional fields are set beyond the required ones so the round trip covers nullable text,
    // reals and money integers, not just defaults.
    auto item = InventoryItemsCompanion::insert("b1", "Fabric conditioner");
    item.branchId = QString("br1");
    item.currentQty = 2.5;
    item.minStockLevel = 1.0;
    item.sellingPrice = 2500;
    item.imagePath = QString("/photos/fc.png");
    await(db->insert(item));
    // "item-1" and "u1" match no rows; these inserts succeed because references are not enforced.
    await(db->insert(InventoryMovementsCompanion::insert("b1", "item-1", 2.5, -0.25, 2.25, "Order QV-1", "u1")));
    auto service = ShopServicesCompanion::insert("b1", "Wash");
    service.price = 6500;
    service.pricingType = QString("per_load");
    service.minWeight = 3.0;
    await(db->insert(service));
    auto expense = ExpensesCompanion::insert("b1", 99950, "water", "u1");
    expense.expenseDate = when;
    expense.description = QString("Bill");
    expense.isVoided = true;
    expense.voidReason = QString("Duplicate");
    await(db->insert(expense));
    auto profile = ShopSettingsCompanion::insert("b1");
    profile.taxRate = 12.0;
    profile.showPaid = false;
    profile.gcashNumber = QString("0917");
    await(db->insert(profile));

    // A row must equal, and hash like, the row rebuilt from its own JSON. The ASSERT returns only
    // from this lambda, so the later tables are still checked.
    auto check = [](const auto &rows) {
        ASSERT_EQ(rows.size(), 1u);
        const auto &row = rows.front();
        using Row = std::remove_cvref_t<decltype(row)>;
        // toJson and fromJson are the pair under test; equality of the result, not the JSON text,
        // is what is checked.
        const Json j = row.toJson();
        EXPECT_EQ(Row::fromJson(j), row) << row.toString().toStdString();
        EXPECT_EQ(Row::fromJson(j).hash(), row.hash());
    };
    check(await(db->select<InventoryItem>()));
    check(await(db->select<InventoryMovement>()));
    check(await(db->select<ShopService>()));
    check(await(db->select<Expense>()));
    check(await(db->select<ShopSetting>()));

    // Values keep their JSON kinds: fractions as reals, time as whole seconds in ms.
    const InventoryMovement movement = await(db->select<InventoryMovement>()).front();
    // Quantities must stay reals in JSON; -0.25 is exactly representable, so exact equality is
    // safe.
    EXPECT_EQ(movement.toJson()["changeQty"].get<double>(), -0.25);
    const Expense stored = await(db->select<Expense>()).front();
    // The stored time is read back as milliseconds of whole seconds. With the 250 ms dropped, the
    // value equals the same time at .000.
    EXPECT_EQ(stored.toJson()["expenseDate"].get<qint64>(), QDateTime(QDate(2026, 2, 14), QTime(9, 30, 15)).toMSecsSinceEpoch());
    // A voided flag stored as the integer 1 must come out of toJson as a JSON boolean.
    EXPECT_TRUE(stored.toJson()["isVoided"].get<bool>());
}

TEST_F(ShopTablesTest, ReadingFromJsonFollowsTheColumnRules)
{
    await(db->insert(ShopSettingsCompanion::insert("b1")));
    const ShopSetting profile = await(db->select<ShopSetting>()).front();
    Json j = profile.toJson();
    // One key per column (36), so null-valued columns such as address still appear as keys.
    EXPECT_EQ(jsonKeys(j).size(), 36u);
    EXPECT_EQ(j["currencySymbol"], "₱");

    Json wholeRate = j;
    // A whole JSON number is accepted for a real column and read as 12.0.
    wholeRate["taxRate"] = 12;
    EXPECT_EQ(ShopSetting::fromJson(wholeRate).taxRate, 12.0);
    Json noStub = j;
    // showClaimStub is not nullable, so a missing key and an explicit null both throw
    // JsonReadException.
    noStub.erase("showClaimStub");
    EXPECT_THROW(ShopSetting::fromJson(noStub), JsonReadException);
    noStub["showClaimStub"] = nullptr;
    EXPECT_THROW(ShopSetting::fromJson(noStub), JsonReadException);

    const ShopService service{.id = "s1", .businessId = "b1", .name = "Dry clean", .pricingType = "per_item", .isActive = true,
                              .syncStatus = "synced"};
    Json sj = service.toJson();
    // The same integer-to-real widening holds for ShopService.
    sj["minWeight"] = 3;
    EXPECT_EQ(ShopService::fromJson(sj).minWeight, 3.0);

    const InventoryItem item{.id = "i1", .businessId = "b1", .branchId = QString("br1"), .name = "Bleach", .unit = "bottle",
                             .createdAt = QDateTime::currentDateTime(), .updatedAt = QDateTime::currentDateTime(),
                             .syncStatus = "synced"};
    Json ij = item.toJson();
    // For a nullable field, an explicit null and a missing key both read as nullopt.
    ij["branchId"] = nullptr;
    EXPECT_EQ(InventoryItem::fromJson(ij).branchId, std::nullopt);
    ij.erase("supplier");
    EXPECT_EQ(InventoryItem::fromJson(ij).supplier, std::nullopt);

    const InventoryMovement movement{.id = "m1", .businessId = "b1", .inventoryId = "i1", .previousQty = 1, .changeQty = 1,
                                     .newQty = 2, .reason = "Restock", .employeeId = "u1",
                                     .date = QDateTime::currentDateTime(), .syncStatus = "pending"};
    Json mj = movement.toJson();
    // employeeId is not nullable, so removing it makes fromJson throw even though every other key
    // is present.
    mj.erase("employeeId");
    EXPECT_THROW(InventoryMovement::fromJson(mj), JsonReadException);
}

TEST_F(ShopTablesTest, ProfileEqualityAndItemCopyWith)
{
    await(db->insert(ShopSettingsCompanion::insert("b1")));
    const ShopSetting a = await(db->select<ShopSetting>()).front();
    // A plain copy must be equal and hash the same.
    ShopSetting b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // Changing one switch is enough to break equality.
    b.showPaid = false;
    EXPECT_FALSE(a == b);
    // toString prints the type name followed by fields in column order, ending with syncStatus and
    // isDeleted.
    EXPECT_TRUE(a.toString().startsWith("ShopSetting(id: ")) << a.toString().toStdString();
    EXPECT_TRUE(a.toString().endsWith("syncStatus: pending, isDeleted: false)")) << a.toString().toStdString();

    // Fields left out of the initializer keep their defaults, so this item needs no database row.
    const InventoryItem item{.id = "i1", .businessId = "b1", .name = "Bleach", .imagePath = QString("/p.png")};
    // A field not given to copyWith keeps its value: renaming leaves imagePath unchanged.
    EXPECT_EQ(item.copyWith({.name = "Bleach 1L"}).imagePath, std::optional<QString>("/p.png"));
    // Passing an explicitly empty optional clears the field to nullopt, which is how copyWith
    // tells "set to null" from "not given".
    EXPECT_EQ(item.copyWith({.imagePath = std::optional<QString>()}).imagePath, std::nullopt);
}

TEST_F(ShopTablesTest, ReferencesAndDeviceUniquenessAreOnlyWhatTheEngineEnforces)
{
    // No user or item rows exist: the REFERENCES clauses are not enforced.
    await(db->insert(ExpensesCompanion::insert("b1", 1, "other", "no-such-user")));
    // The inventory id names no item and the employee id is empty, yet the insert is accepted.
    await(db->insert(InventoryMovementsCompanion::insert("b1", "no-such-item", 0, 1, 1, "x", "")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM expenses") + scalar("SELECT COUNT(*) FROM inventory_movements"), 2);

    // device_id is UNIQUE across the whole table, so a second row with the same value fails even
    // with a different business id.
    sql("INSERT INTO devices (id, business_id, device_id, device_name, platform) VALUES ('d1', 'b1', 'dev', 'A', 'x')");
    EXPECT_THROW(sql("INSERT INTO devices (id, business_id, device_id, device_name, platform) VALUES ('d2', 'b2', 'dev', 'B', 'x')"),
                 SqliteException);
    // Two printers may share a device id.
    sql("INSERT INTO printer_settings (id, device_id) VALUES ('p1', 'dev'), ('p2', 'dev')");
    // Both rows exist because printer_settings.device_id has no UNIQUE constraint.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM printer_settings"), 2);
}
