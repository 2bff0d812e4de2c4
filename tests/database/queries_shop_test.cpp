/*
 * Covers AppDatabase's shop-side queries: active shifts, clocking in and out, shifts over a
 * period, active services per branch, shop settings, notification templates and the activity log.
 * The fixture helpers insert shifts and services directly through companions. clockIn and clockOut
 * run with Clock and Ids sources pinned so that generated ids and timestamps are predictable, and
 * TearDown clears both sources before the fixture's teardown. Several tests spy on tablesUpdated
 * to check that a write which changes no row emits nothing. Where ids or times would sort
 * differently, results are checked against insertion order.
 */
#include "db_fixture.h"

#include "core/utils/clock.h"

using namespace qv;
using namespace qv::db;
using qv::test::await;

namespace {

// Builds a March 2026 time in the default local spec. The ms argument lets tests check that
// sub-second parts are dropped once stored.
QDateTime at(int day, int hour, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second, ms));
}

} // namespace

class ShopQueriesTest : public test::DbTest {
protected:
    // Both pinned sources are cleared, so a lambda capturing a test's locals, such as the id
    // counter in ClockInAndClockOut, does not outlive that test.
    void TearDown() override
    {
        Clock::setSource({});
        Ids::setSource({});
        DbTest::TearDown();
    }

    // Starts from the companion's insert helper for the clock-in, then forces a readable id and an
    // optional clock-out. A nullopt out leaves the shift open.
    void addShift(const QString &id, const QString &business, const QString &user, const QDateTime &in,
                  std::optional<QDateTime> out)
    {
        auto shift = ShiftsCompanion::insert(business, user, in);
        shift.id = id;
        shift.clockOut = out;
        await(db->insert(shift));
    }

    // Goes through insertReturning so the generated id comes back. A nullopt branch makes the
    // service apply to every branch, as the branch queries below show.
    QString addService(const QString &name, const QString &business, std::optional<QString> branch, bool active = true)
    {
        auto service = ShopServicesCompanion::insert(business, name);
        service.branchId = branch;
        service.isActive = active;
        return await(db->insertReturning(service)).id;
    }

    // These helpers reduce results to names or ids in the order returned.
    static QStringList names(const std::vector<ShopService> &services)
    {
        QStringList out;
        for (const auto &s : services)
            out << s.name;
        return out;
    }
    static QStringList ids(const std::vector<Shift> &shifts)
    {
        QStringList out;
        for (const auto &s : shifts)
            out << s.id;
        return out;
    }
};

TEST_F(ShopQueriesTest, ActiveShiftIsTheEarliestOpenShiftOfTheUserInTheBusiness)
{
    EXPECT_EQ(await(db->getActiveShift("b1", "u1")), std::nullopt);

    // Each of these three fails exactly one condition: the shift is closed, belongs to another
    // business, or belongs to another user.
    addShift("closed", "b1", "u1", at(1, 8), at(1, 17));
    addShift("elsewhere", "b2", "u1", at(1, 8), std::nullopt);
    addShift("colleague", "b1", "u2", at(1, 8), std::nullopt);
    EXPECT_EQ(await(db->getActiveShift("b1", "u1")), std::nullopt);

    // Inserted first but clocked in later: insertion order decides.
    addShift("first", "b1", "u1", at(2, 9), std::nullopt);
    addShift("second", "b1", "u1", at(2, 8), std::nullopt);
    const auto active = await(db->getActiveShift("b1", "u1"));
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->id, "first");
}

TEST_F(ShopQueriesTest, ClockInAndClockOut)
{
    int drawn = 0;
    // Each id ends in the draw count padded to 12 digits. The first id therefore ends in
    // 000000000001, and the second clockIn below draws 000000000002.
    Ids::setSource([&drawn] { return QStringLiteral("6f1c2d3e-0000-4000-8000-%1").arg(++drawn, 12, 10, QLatin1Char('0')); });
    // The 750 ms are dropped on storage, which is why the expected clock-in is exactly 08:00:00.
    Clock::setSource([] { return at(3, 8, 0, 0, 750); });
    const QString id = await(db->clockIn("b1", "u1", 50000));
    EXPECT_EQ(id, "6f1c2d3e-0000-4000-8000-000000000001");

    auto open = await(db->getActiveShift("b1", "u1"));
    ASSERT_TRUE(open.has_value());
    // A fresh shift has the opening cash passed in, zero duration and expected cash, no actual
    // cash or notes, and pending sync status.
    const Shift expectedOpen{.id = id, .businessId = "b1", .userId = "u1", .clockIn = at(3, 8), .clockOut = std::nullopt,
                             .durationSeconds = 0, .openingCash = 50000, .expectedCash = 0, .actualCash = std::nullopt,
                             .notes = std::nullopt, .syncStatus = "pending"};
    EXPECT_EQ(*open, expectedOpen) << open->toString().toStdString();

    Clock::setSource([] { return at(3, 17, 30, 5, 900); });
    // As the expected row maps them, the arguments are shift id, actual cash, expected cash, notes
    // and duration. The duration is stored as given; 34205 matches 17:30:05 minus 08:00:00, which
    // is 9 h 30 min 5 s.
    await(db->clockOut(id, 123400, 125000, QString("Short by 16"), 34205));
    const auto shifts = await(db->select<Shift>());
    ASSERT_EQ(shifts.size(), 1u);
    Shift expectedClosed = expectedOpen;
    expectedClosed.clockOut = at(3, 17, 30, 5);
    expectedClosed.durationSeconds = 34205;
    expectedClosed.expectedCash = 125000;
    expectedClosed.actualCash = 123400;
    expectedClosed.notes = QString("Short by 16");
    EXPECT_EQ(shifts.front(), expectedClosed) << shifts.front().toString().toStdString();
    // Once clocked out, the shift no longer counts as active.
    EXPECT_EQ(await(db->getActiveShift("b1", "u1")), std::nullopt);

    // Without notes the column is written as null.
    const QString second = await(db->clockIn("b1", "u2", 0));
    await(db->clockOut(second, 0, 0, std::nullopt, 60));
    // The raw count shows that nullopt notes are written as SQL NULL while the clock-out is
    // filled.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM shifts WHERE user_id = 'u2' AND notes IS NULL AND clock_out IS NOT NULL"), 1);
}

TEST_F(ShopQueriesTest, ClockOutOfAnUnknownShiftChangesNothing)
{
    addShift("s1", "b1", "u1", at(1, 8), std::nullopt);
    // The spy is attached after the seed insert, so any emission could only come from clockOut.
    QSignalSpy spy(db.get(), &AppDatabase::tablesUpdated);
    await(db->clockOut("no-such-shift", 100, 100, QString("x"), 10));
    EXPECT_EQ(spy.count(), 0);
    // The one open shift keeps its null clock-out and notes.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM shifts WHERE clock_out IS NULL AND notes IS NULL"), 1);
}

TEST_F(ShopQueriesTest, ShiftsForPeriodAreClosedOnesInAHalfOpenRangeNewestFirst)
{
    // For [10 00:00, 11 00:00), at-from sits on the included lower bound and at-to on the excluded
    // upper one. before starts outside the range and is excluded even though it ends inside,
    // because only clock-in is compared. The open shift, the colleague and the other business are
    // also filtered out, and the rest sort by clock-in descending.
    addShift("at-from", "b1", "u1", at(10, 0), at(10, 6));
    addShift("noon", "b1", "u1", at(10, 12), at(10, 18));
    addShift("late", "b1", "u1", at(10, 23, 59, 59), at(11, 2));
    addShift("at-to", "b1", "u1", at(11, 0), at(11, 8));
    addShift("before", "b1", "u1", at(9, 23, 59, 59), at(10, 3));
    addShift("open", "b1", "u1", at(10, 14), std::nullopt);
    addShift("colleague", "b1", "u2", at(10, 9), at(10, 10));
    addShift("other-business", "b2", "u1", at(10, 9), at(10, 10));

    // In the next query, 00:00:00.500 truncates to 00:00:00 and admits at-from, while 12:00:00.999
    // truncates to 12:00:00 and excludes noon at the open end.
    EXPECT_EQ(ids(await(db->getShiftsForPeriod("b1", "u1", at(10, 0), at(11, 0)))), (QStringList{"late", "noon", "at-from"}));
    // Arguments are compared in whole seconds, like stored times.
    EXPECT_EQ(ids(await(db->getShiftsForPeriod("b1", "u1", at(10, 0, 0, 0, 500), at(10, 12, 0, 0, 999)))), QStringList{"at-from"});
    // With from equal to to the half-open range is empty, and with from after to no row can
    // satisfy both bounds.
    EXPECT_TRUE(await(db->getShiftsForPeriod("b1", "u1", at(10, 12), at(10, 12))).empty());
    EXPECT_TRUE(await(db->getShiftsForPeriod("b1", "u1", at(11, 0), at(10, 0))).empty());
}

TEST_F(ShopQueriesTest, ActiveServicesWithAndWithoutBranch)
{
    addService("All A", "b1", std::nullopt);
    const QString branchOne = addService("Branch one", "b1", QString("br1"));
    addService("Branch two", "b1", QString("br2"));
    addService("All inactive", "b1", std::nullopt, false);
    addService("Other business", "b2", std::nullopt);
    addService("Branch one inactive", "b1", QString("br1"), false);
    addService("All B", "b1", std::nullopt);

    // Without a branch, only services whose branch is null are listed; with a branch, that
    // branch's active services join them. Results follow insertion order, and inactive rows and
    // other businesses do not appear.
    EXPECT_EQ(names(await(db->getActiveServices("b1", std::nullopt))), (QStringList{"All A", "All B"}));
    EXPECT_EQ(names(await(db->getActiveServices("b1", QString("br1")))), (QStringList{"All A", "Branch one", "All B"}));
    EXPECT_EQ(names(await(db->getActiveServices("b1", QString("br2")))), (QStringList{"All A", "Branch two", "All B"}));
    // An unknown branch falls back to the branchless services alone.
    EXPECT_EQ(names(await(db->getActiveServices("b1", QString("br9")))), (QStringList{"All A", "All B"}));
    EXPECT_TRUE(await(db->getActiveServices("b3", std::nullopt)).empty());

    // Moving a service to every branch through a whole-row replace.
    const auto rows = await(db->select<ShopService>(SelectOptions{db->shopServices().id.eq(branchOne), {}, std::nullopt}));
    ASSERT_EQ(rows.size(), 1u);
    // An explicitly empty optional clears branchId, whereas leaving the field out keeps it, as
    // copyWith({}) in record_test shows. After the replace the service is listed for every branch
    // and in the branchless list, still in its insertion position.
    EXPECT_TRUE(await(db->replace(rows.front().copyWith({.branchId = std::optional<QString>()}))));
    EXPECT_EQ(names(await(db->getActiveServices("b1", QString("br2")))), (QStringList{"All A", "Branch one", "Branch two", "All B"}));
    EXPECT_EQ(names(await(db->getActiveServices("b1", std::nullopt))), (QStringList{"All A", "Branch one", "All B"}));
}

TEST_F(ShopQueriesTest, ShopSettingsReadAndEnsure)
{
    // Reading creates nothing. ensureShopSettings creates a row, and a second call finds it and
    // adds none.
    EXPECT_EQ(await(db->getShopSettings("b1")), std::nullopt);
    await(db->ensureShopSettings("b1"));
    await(db->ensureShopSettings("b1"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM shop_settings WHERE business_id = 'b1'"), 1);
    const auto profile = await(db->getShopSettings("b1"));
    ASSERT_TRUE(profile.has_value());
    // A row made by ensureShopSettings carries the default shop name.
    EXPECT_EQ(profile->shopName, "My Laundry Shop");
    EXPECT_EQ(await(db->getShopSettings("b2")), std::nullopt);

    // Two calls issued together still leave one row.
    auto first = db->ensureShopSettings("b3");
    auto second = db->ensureShopSettings("b3");
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM shop_settings WHERE business_id = 'b3'"), 1);
}

TEST_F(ShopQueriesTest, SoftDeletedProfileIsInvisibleAndEnsureAddsASecondRow)
{
    // The soft-deleted row gets a fixed id so the profile created later can be told apart from it.
    auto deleted = ShopSettingsCompanion::insert("b1");
    deleted.id = QString("old");
    deleted.isDeleted = true;
    await(db->insert(deleted));
    EXPECT_EQ(await(db->getShopSettings("b1")), std::nullopt);

    // ensureShopSettings ignores deleted rows when deciding whether one exists, so it inserts a
    // second row for the business.
    await(db->ensureShopSettings("b1"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM shop_settings WHERE business_id = 'b1'"), 2);
    const auto profile = await(db->getShopSettings("b1"));
    ASSERT_TRUE(profile.has_value());
    EXPECT_NE(profile->id, "old");
    EXPECT_FALSE(profile->isDeleted);
}

TEST_F(ShopQueriesTest, OfSeveralRowsTheEarliestInsertedIsRead)
{
    // Rows are inserted as zz then aa, so ordering by id would pick aa; both readers return zz,
    // the first inserted.
    for (const char *id : {"zz", "aa"}) {
        auto profile = ShopSettingsCompanion::insert("b1");
        profile.id = QString(id);
        profile.shopName = QString("Shop ") + id;
        await(db->insert(profile));
        auto texts = SmsTemplatesCompanion::insert("b1");
        texts.id = QString(id);
        await(db->insert(texts));
    }
    EXPECT_EQ(await(db->getShopSettings("b1"))->id, "zz");
    EXPECT_EQ(await(db->getNotificationTemplates("b1"))->id, "zz");
}

TEST_F(ShopQueriesTest, NotificationTemplatesOfTheBusinessOrNone)
{
    EXPECT_EQ(await(db->getNotificationTemplates("b1")), std::nullopt);
    auto texts = SmsTemplatesCompanion::insert("b2");
    // Only ready is set; received keeps the column default shown below.
    texts.ready = QString("Ready, {name}!");
    await(db->insert(texts));
    EXPECT_EQ(await(db->getNotificationTemplates("b1")), std::nullopt);
    const auto found = await(db->getNotificationTemplates("b2"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->ready, "Ready, {name}!");
    EXPECT_EQ(found->received, "Hi {name}, we received your laundry! Order#: {order_number}");
}

TEST_F(ShopQueriesTest, LogActivityWritesOneLine)
{
    QSignalSpy spy(db.get(), &AppDatabase::tablesUpdated);
    // No clock is pinned here, so the logged date comes from real time. Comparing in whole seconds
    // keeps the check valid if the stored time is truncated.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    await(db->logActivity("Created order QV-ab12-20260301-101500", "b1", "u1", QString("o1"), QString("order")));
    await(db->logActivity("Voided expense", "b1", "u1", QString("e1"), QString("expense"), QString("Entered twice")));
    await(db->logActivity("Something", "b1", "u1", std::nullopt, std::nullopt));
    // Each call emits tablesUpdated once, with the set of changed tables as the signal's first
    // argument.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(spy.front().front().value<QSet<QString>>().contains("activity_logs"));

    // Ordering by rowid reads the lines back in the order they were logged.
    const auto lines = await(db->select<ActivityLog>(SelectOptions{std::nullopt, {OrderTerm{"rowid"}}, std::nullopt}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].action, "Created order QV-ab12-20260301-101500");
    EXPECT_EQ(lines[0].relatedId, std::optional<QString>("o1"));
    EXPECT_EQ(lines[0].relatedRecord, std::optional<QString>("order"));
    EXPECT_EQ(lines[0].reason, std::nullopt);
    EXPECT_GE(lines[0].date.toSecsSinceEpoch(), before);
    EXPECT_EQ(lines[0].syncStatus, "pending");
    EXPECT_EQ(lines[1].reason, std::optional<QString>("Entered twice"));
    // An omitted related id and record are stored as nulls.
    EXPECT_EQ(lines[2].relatedId, std::nullopt);
    EXPECT_EQ(lines[2].relatedRecord, std::nullopt);
    // Each line gets its own generated id.
    EXPECT_NE(lines[0].id, lines[1].id);
}
