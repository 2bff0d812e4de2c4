/*
 * Tests the shared row machinery every table is built from: create statements, defaults filled on
 * insert, date handling, integrity checks, upsert versus replace, JSON reading and writing, text
 * forms, table descriptors and mapping raw results to rows. A gadgets table is declared with the
 * same column macro the application tables use, one X entry per column with field name, SQL name,
 * type, nullability and default. The macros expand that one list into a companion whose fields may
 * be absent, a row type and a table description, so all three share field names and order.
 * RecordTest creates the table in SetUp because it exists only in this file.
 */
#include "db_fixture.h"

#include <QRegularExpression>

using namespace qv;
using namespace qv::db;
using qv::test::await;

// A table of every kind, defined here only to exercise the shared machinery.
#define QV_GADGETS_COLUMNS(X)                                                \
    X(id, "id", Text, NotNull, uuid(), "")                                   \
    X(businessId, "business_id", Text, NotNull, none(), "")                  \
    X(label, "label", Text, Null, none(), "")                                \
    X(count, "count", Integer, NotNull, literal(0), "")                      \
    X(weight, "weight", Real, NotNull, literal(0.0), "")                     \
    X(createdAt, "created_at", DateTime, NotNull, now(), "")                 \
    X(syncStatus, "sync_status", Text, NotNull, literal("pending"), "")      \
    X(isDeleted, "is_deleted", Boolean, NotNull, literal(false), "")

// The forward declaration lets the companion macro name Gadget before the row type is defined.
struct Gadget;
struct GadgetsCompanion {
    QV_COMPANION_MEMBERS(GadgetsCompanion, Gadget, QV_GADGETS_COLUMNS, true)
};
struct Gadget {
    QV_ROW_MEMBERS(Gadget, GadgetsCompanion, QV_GADGETS_COLUMNS)
};
// The description provides Gadget::shape() under the table name gadgets, which is used below for
// the create statement.
QV_DEFINE_TABLE_DESCRIPTION(Gadget, GadgetsCompanion, "gadgets", QV_GADGETS_COLUMNS)
QV_DECLARE_TABLE(GadgetsTable, Gadget, QV_GADGETS_COLUMNS)

class RecordTest : public test::DbTest {
protected:
    // The table is created after the fixture's SetUp has opened the database.
    void SetUp() override
    {
        DbTest::SetUp();
        sql(Gadget::shape().createStatement());
    }
    // Reads one row by id through a bound parameter and records a failure if the row count is not
    // one.
    Gadget stored(const QString &id)
    {
        auto rows = await(db->select<Gadget>({Expr::raw("id = ?", {id})}));
        EXPECT_EQ(rows.size(), 1u);
        return rows.front();
    }
};

TEST(TableDescription, CreateStatementOfUsers)
{
    // The exact text is pinned. Booleans become INTEGER with a CHECK limiting them to 0 or 1,
    // date-times become INTEGER seconds with a strftime('%s') default, and the primary key is
    // declared last.
    EXPECT_EQ(User::shape().createStatement(),
              "CREATE TABLE IF NOT EXISTS \"users\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NULL, "
              "\"full_name\" TEXT NOT NULL, \"email\" TEXT NOT NULL UNIQUE, \"role\" TEXT NOT NULL, "
              "\"pin_code\" TEXT NULL, \"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" IN (0, 1)), "
              "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
              "\"last_login\" INTEGER NULL, PRIMARY KEY (\"id\"));");
    // Defaults are rendered per type: a real literal keeps its decimal point, and text is
    // single-quoted.
    EXPECT_TRUE(Gadget::shape().createStatement().contains("\"weight\" REAL NOT NULL DEFAULT 0.0"));
    EXPECT_TRUE(Gadget::shape().createStatement().contains("\"sync_status\" TEXT NOT NULL DEFAULT 'pending'"));
}

TEST_F(RecordTest, InsertFillsDefaultsAndNewUuid)
{
    // One second is subtracted because stored times lose their milliseconds. A row inserted at
    // 10:00:00.700 reads back as 10:00:00, which is earlier than a before taken at 10:00:00.600.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const Gadget g = await(db->insertReturning(GadgetsCompanion{.businessId = "b1"}));
    // The id default is a lowercase version 4 UUID: the third group starts with 4 and the fourth
    // with 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$").match(g.id).hasMatch());
    EXPECT_EQ(g.label, std::nullopt);
    EXPECT_EQ(g.count, 0);
    EXPECT_EQ(g.syncStatus, "pending");
    EXPECT_FALSE(g.isDeleted);
    EXPECT_GE(g.createdAt, before);
    EXPECT_EQ(g.createdAt.timeSpec(), Qt::LocalTime);

    // A given id is used in place of the uuid default.
    await(db->insert(GadgetsCompanion{.id = "given", .businessId = "b1"}));
    EXPECT_EQ(stored("given").id, "given");
}

TEST_F(RecordTest, DateTimesAreStoredInWholeSecondsAndReadBackLocal)
{
    const QDateTime local(QDate(2026, 3, 4), QTime(10, 15, 30, 999), Qt::LocalTime);
    await(db->insert(GadgetsCompanion{.id = "a", .businessId = "b", .createdAt = local}));
    // The same instant given in UTC and in local time is stored as the same integer, and the 999
    // ms are dropped.
    await(db->insert(GadgetsCompanion{.id = "u", .businessId = "b", .createdAt = local.toUTC()}));
    const Gadget a = stored("a");
    EXPECT_EQ(a.createdAt, QDateTime(QDate(2026, 3, 4), QTime(10, 15, 30), Qt::LocalTime));
    EXPECT_EQ(a.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(scalar("SELECT created_at FROM gadgets WHERE id = 'a'"), scalar("SELECT created_at FROM gadgets WHERE id = 'u'"));
    // toJson writes dates in milliseconds, so whole-second storage shows up as a multiple of 1000.
    EXPECT_EQ(a.toJson()["createdAt"].get<qint64>() % 1000, 0);
}

TEST_F(RecordTest, EmptyUpdateRunsNothing)
{
    await(db->insert(GadgetsCompanion{.id = "a", .businessId = "b"}));
    QSignalSpy spy(db.get(), &AppDatabase::tablesUpdated);
    // A companion with no field present has nothing to set. The update therefore returns 0 and
    // emits no signal, even though its where clause matches every row.
    EXPECT_EQ(await(db->update(GadgetsCompanion{}, Expr::raw("1"))), 0);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(RecordTest, IntegrityCheckMessages)
{
    // businessId is not null and has no default, so an insert without it is refused. The message
    // names the companion and gives each failing field its own bulleted line.
    try {
        await(db->insert(GadgetsCompanion{.label = "x"}));
        FAIL() << "insert without businessId must be refused";
    } catch (const InvalidDataException &e) {
        const QString msg = QString::fromStdString(e.what());
        EXPECT_TRUE(msg.startsWith("Sorry, GadgetsCompanion(")) << e.what();
        EXPECT_TRUE(msg.contains(" cannot be used for that because: \n• businessId: This value was required, but isn't present\n"))
            << e.what();
    }
    // The same record as an update passes the check.
    EXPECT_EQ(await(db->update(GadgetsCompanion{.label = "x"}, Expr::raw("0"))), 0);
    // A present null in a nullable column is fine.
    await(db->insert(GadgetsCompanion{.businessId = "b", .label = std::nullopt}));
}

TEST_F(RecordTest, PresentNullInNonNullColumnIsRefused)
{
    // Build a column map with a null for a non-null column, as a stored null would give.
    ColumnMap map{{User::shape().indexOfSql("role"), SqlValue{}}};
    // The map holds a present SQL null for role, which is not nullable and has no default. This
    // triggers the not-nullable message rather than the one for a missing value.
    try {
        checkIntegrity(User::shape(), map, [] { return QString("UsersCompanion(...)"); }, false);
        FAIL();
    } catch (const InvalidDataException &e) {
        EXPECT_TRUE(QString(e.what()).contains(
            "• role: This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.\n"));
    }
}

TEST_F(RecordTest, UpsertKeepsStoredValueOfNullFieldWhileReplaceClearsIt)
{
    // insertOnConflictUpdate keeps the stored label when the row's label is null but still writes
    // count. replace then writes the whole row, null included.
    await(db->insert(GadgetsCompanion{.id = "a", .businessId = "b", .label = "old"}));
    Gadget g = stored("a");
    g.label = std::nullopt;
    g.count = 5;
    await(db->insertOnConflictUpdate(g));
    EXPECT_EQ(stored("a").label, std::optional<QString>("old"));
    EXPECT_EQ(stored("a").count, 5);

    EXPECT_TRUE(await(db->replace(g)));
    EXPECT_EQ(stored("a").label, std::nullopt);
}

TEST_F(RecordTest, JsonRoundTripAndStrictness)
{
    // JSON keys follow column declaration order and use field names, not SQL names.
    await(db->insert(GadgetsCompanion{.id = "a", .businessId = "b", .weight = 2.5}));
    const Gadget g = stored("a");
    const Json j = g.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "businessId", "label", "count", "weight", "createdAt", "syncStatus", "isDeleted"}));
    EXPECT_EQ(Gadget::fromJson(j), g);

    // A whole number is accepted for a real column, while the loop below shows that a real is
    // refused for an integer column.
    Json intWeight = j;
    intWeight["weight"] = 2;
    EXPECT_EQ(Gadget::fromJson(intWeight).weight, 2.0);

    struct Bad {
        const char *key;
        Json value;
    };
    // Each entry breaks one rule: a real for an integer, a null in a non-null column, a number for
    // a boolean, a number for text, and an unparsable date.
    for (const auto &[key, value] : {Bad{"count", 2.0}, Bad{"syncStatus", nullptr}, Bad{"isDeleted", 1}, Bad{"id", 7},
                                     Bad{"createdAt", "not a date"}}) {
        Json bad = j;
        bad[key] = value;
        EXPECT_THROW(Gadget::fromJson(bad), JsonReadException) << key;
    }
    // A missing key is an error, but an unknown extra key is ignored.
    Json missing = j;
    missing.erase("syncStatus");
    EXPECT_THROW(Gadget::fromJson(missing), JsonReadException);
    Json extra = j;
    extra["unknownKey"] = 1;
    EXPECT_EQ(Gadget::fromJson(extra), g);
}

TEST_F(RecordTest, JsonDatesAsMillisecondsOrIsoText)
{
    // The row exists only to produce a complete JSON object, whose createdAt is then overwritten.
    Json base = Gadget{.id = "a", .businessId = "b", .createdAt = QDateTime::currentDateTime()}.toJson();
    const qint64 ms = 1767225600000; // 2026-01-01T00:00:00Z
    base["createdAt"] = ms;
    // A number is read as milliseconds since the epoch and given the local spec.
    const Gadget fromMs = Gadget::fromJson(base);
    EXPECT_EQ(fromMs.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(fromMs.createdAt.toMSecsSinceEpoch(), ms);

    base["createdAt"] = "2026-01-01T00:00:00Z";
    // ISO text ending in Z keeps the UTC spec. Row equality takes the spec into account and fails,
    // although toSql gives the same stored value.
    const Gadget fromIso = Gadget::fromJson(base);
    EXPECT_EQ(fromIso.createdAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(fromIso.createdAt.toMSecsSinceEpoch(), ms);
    EXPECT_FALSE(fromIso == fromMs); // same instant, but one is UTC
    EXPECT_EQ(toSql(fromIso.createdAt), toSql(fromMs.createdAt));

    // Text without a zone is taken as local time. At UTC+8, 08:00 local is midnight UTC, so the
    // result equals ms.
    base["createdAt"] = "2026-01-01 08:00:00";
    EXPECT_EQ(Gadget::fromJson(base).createdAt.toMSecsSinceEpoch(), ms); // local time in Manila (UTC+8)
    // 10:00 at +02:00 is 08:00 UTC, which is eight hours after ms.
    base["createdAt"] = "2026-01-01T10:00:00+02:00";
    EXPECT_EQ(Gadget::fromJson(base).createdAt.toMSecsSinceEpoch(), ms + 8 * 3600 * 1000);
}

// What a bulk store binds, read straight from the JSON, is what the row read
// from it would bind, and a value the row refuses is refused alike.
TEST_F(RecordTest, ColumnsReadStraightFromJsonAreThoseOfTheRowReadFromIt)
{
    // Each case sets one key and compares two paths: fromJson followed by toColumns, and
    // rowColumnsFromJson reading the JSON directly. Accepted values must give equal column maps,
    // and refused ones the same exception text.
    const Json base = Gadget{.id = "a", .businessId = "b", .createdAt = QDateTime::currentDateTime()}.toJson();
    // The cases cover millisecond dates across signs and magnitudes, dates as text with and
    // without zone or time, and unsigned integers from the parser. They also include nulls in
    // nullable and non-null columns, plus one refusal per rule from JsonRoundTripAndStrictness.
    const struct {
        const char *what;
        const char *key;
        Json value;
    } cases[] = {
        {"milliseconds", "createdAt", 1767225600999LL},
        {"milliseconds as the parser gives them (unsigned)", "createdAt", Json::parse("1767225600999")},
        {"milliseconds before 1970", "createdAt", -1500},
        {"milliseconds far ahead", "createdAt", 253402300799000LL},
        {"the epoch", "createdAt", 0},
        {"ISO text with a zone", "createdAt", "2026-01-01T10:00:00+02:00"},
        {"local ISO text", "createdAt", "2026-01-01 08:00:00"},
        {"a date alone", "createdAt", "2026-01-01"},
        {"a null in a nullable column", "label", nullptr},
        {"a text", "label", "Blue"},
        {"a whole number in a real column", "weight", 2},
        {"a negative count", "count", -4},
        {"a count the parser gives unsigned", "count", Json::parse("18446744073709551615")},
        {"a boolean", "isDeleted", true},
        {"refused: a real in an integer column", "count", 2.0},
        {"refused: a null in a column that is not nullable", "syncStatus", nullptr},
        {"refused: a number for a boolean", "isDeleted", 1},
        {"refused: a number for a text", "id", 7},
        {"refused: a text that is no date", "createdAt", "not a date"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Json map = base;
        map[c.key] = c.value;
        std::optional<ColumnMap> fromRow;
        std::string rowFailure;
        // The row path's message is kept so the direct path can be required to fail with identical
        // text.
        try {
            fromRow = Gadget::fromJson(map).toColumns(true);
        } catch (const JsonReadException &e) {
            rowFailure = e.what();
        }
        if (fromRow) {
            EXPECT_EQ(rowColumnsFromJson<Gadget>(map), *fromRow);
        } else {
            try {
                rowColumnsFromJson<Gadget>(map);
                ADD_FAILURE() << "read although the row refuses it: " << rowFailure;
            } catch (const JsonReadException &e) {
                EXPECT_EQ(std::string(e.what()), rowFailure);
            }
        }
    }
    // A missing required key, and a value that is not an object at all, also fail on the direct
    // path.
    Json missing = base;
    missing.erase("businessId");
    EXPECT_THROW(rowColumnsFromJson<Gadget>(missing), JsonReadException);
    EXPECT_THROW(rowColumnsFromJson<Gadget>(Json::array()), JsonReadException);
}

TEST_F(RecordTest, TextFormsAndCopyWith)
{
    // toString prints a null optional as null, a real with a decimal point, and a UTC date with
    // milliseconds and a Z suffix.
    const Gadget g{.id = "a", .businessId = "b", .label = std::nullopt, .count = 3, .weight = 2.0,
                   .createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC), .syncStatus = "synced", .isDeleted = false};
    EXPECT_EQ(g.toString(), "Gadget(id: a, businessId: b, label: null, count: 3, weight: 2.0, createdAt: 2026-01-02 03:04:05.006Z, "
                            "syncStatus: synced, isDeleted: false)");
    // copyWith returns a new row with only the named fields changed and leaves the original
    // untouched. An empty argument gives an equal row with the same hash.
    const Gadget deleted = g.copyWith({.syncStatus = "pending", .isDeleted = true});
    EXPECT_TRUE(deleted.isDeleted);
    EXPECT_EQ(deleted.syncStatus, "pending");
    EXPECT_EQ(deleted.count, 3);
    EXPECT_FALSE(g.isDeleted);
    EXPECT_EQ(g.copyWith({.label = std::optional<QString>("x")}).label, std::optional<QString>("x"));
    EXPECT_EQ(g.copyWith({}), g);
    EXPECT_EQ(g.copyWith({}).hash(), g.hash());

    // Companion text shows a present field as Value(...) and an absent one as absent, and ends
    // with a rowid field after the columns.
    const QString companion = GadgetsCompanion{.id = "a"}.toString();
    EXPECT_TRUE(companion.startsWith("GadgetsCompanion(id: Value(a), businessId: absent")) << companion.toStdString();
    EXPECT_TRUE(companion.endsWith("rowid: absent)")) << companion.toStdString();
    EXPECT_EQ(GadgetsCompanion{.id = "a"}, GadgetsCompanion{.id = "a"});
    // A field present with null is not equal to the same field left absent.
    EXPECT_FALSE((GadgetsCompanion{.id = "a"} == GadgetsCompanion{.id = "a", .label = std::nullopt}));
}

TEST_F(RecordTest, UsersRulesAndDescriptors)
{
    // email is UNIQUE, so a repeated email fails inside SQLite. One differing only in case is
    // stored, because the comparison is case-sensitive.
    await(db->insert(UsersCompanion::insert("Ana", "ana@shop.ph", "owner")));
    EXPECT_THROW(await(db->insert(UsersCompanion::insert("Other", "ana@shop.ph", "staff"))), SqliteException);
    await(db->insert(UsersCompanion::insert("Ana Upper", "ANA@shop.ph", "staff")));
    auto users = await(db->select<User>({db->users().email.eq(QString("ana@shop.ph"))}));
    ASSERT_EQ(users.size(), 1u);
    const User &u = users.front();
    EXPECT_EQ(u.fullName, "Ana");
    // Unset fields take their defaults: active, no business and no last login.
    EXPECT_TRUE(u.isActive);
    EXPECT_EQ(u.businessId, std::nullopt);
    EXPECT_EQ(u.lastLogin, std::nullopt);
    std::vector<std::string> keys;
    const Json j = u.toJson();
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "businessId", "fullName", "email", "role", "pinCode", "isActive", "createdAt", "lastLogin"}));
    // A null optional is written as a JSON null, not left out.
    EXPECT_TRUE(j["businessId"].is_null());

    // Descriptors compare by table and alias, so an aliased one differs from the plain one, and
    // ref() quotes both alias and column.
    EXPECT_EQ(db->users(), db->users());
    EXPECT_FALSE(db->users() == db->users().as("excluded"));
    EXPECT_EQ(db->users().as("excluded"), db->users().as("excluded"));
    EXPECT_EQ(db->users().as("u").email.ref(), "\"u\".\"email\"");
}

TEST_F(RecordTest, RowMapperReadsJoinsByPrefixAndRefusesNullInNonNullColumn)
{
    await(db->insert(UsersCompanion::insert("Ana", "ana@shop.ph", "owner")));
    // prefixedColumns selects every column under the users prefix, and readRows with the same
    // prefix maps them back.
    const auto r = sql("SELECT " + User::shape().prefixedColumns("users") + " FROM users");
    const auto users = readRows<User>(r, "users");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].email, "ana@shop.ph");

    // A literal NULL for full_name, which the row type requires, makes readRows throw instead of
    // returning a row.
    const auto nulls = sql("SELECT id, business_id, NULL AS full_name, email, role, pin_code, is_active, created_at, last_login FROM users");
    EXPECT_THROW(readRows<User>(nulls), NullValueException);
}

TEST_F(RecordTest, CreatingATableTwiceKeepsItsRows)
{
    await(db->insert(GadgetsCompanion{.id = "a", .businessId = "b"}));
    // The create statement uses IF NOT EXISTS, so running it again leaves the table and its row as
    // they were.
    sql(Gadget::shape().createStatement());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM gadgets"), 1);
}
