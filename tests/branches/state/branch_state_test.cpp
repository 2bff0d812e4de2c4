// The branch screen's holders and writes: what each sales figure counts
// around its period's start, what a create, an edit and a delete store and
// queue, that only the owner may write, and that a deleted active branch is
// left and written into no more.
#include "branches/branches_fixture.h"

#include "core/database/branch_writes.h"
#include "core/utils/clock.h"
#include "providers/payment_provider.h"
#include "support/test_clock.h"

#include <QTest>

#include <functional>

using namespace qv;
using namespace qv::test;
using Json = nlohmann::ordered_json;

namespace {

// Builds a local time in the test year. Hour, minute and second default to midnight, so at(3, 4)
// is the start of that day.
QDateTime at(int month, int day, int h = 0, int m = 0, int s = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(h, m, s));
}

// Turns a time into epoch milliseconds, the form the queued payload uses for updatedAt.
qint64 ms(const QDateTime &when) { return when.toMSecsSinceEpoch(); }

// Wednesday 4 March 2026, mid-morning; the week began on Monday the 2nd.
const QDateTime wednesday = at(3, 4, 10);

// Every test starts signed in as the owner of a shop with two branches, whose ids are in
// branchIds.
class BranchStateTest : public BranchesTest {
protected:
    void SetUp() override
    {
        BranchesTest::SetUp();
        signInWith(QStringLiteral("owner"), 2);
    }

    BranchNotifier &notifier() { return *container->notifier(branchNotifierProvider); }

    // One sale on each side of every boundary around Wednesday, each total a
    // power of two so a sum names the orders in it.
    void seedAroundWednesday()
    {
        const QString a = branchIds[0];
        const QString b = branchIds[1];
        addSale({.at = at(3, 4), .total = 1, .branch = a});                       // today's midnight
        addSale({.at = at(3, 3, 23, 59, 59), .total = 2, .branch = a});           // yesterday's last second
        addSale({.at = at(3, 2), .total = 4, .branch = b});                       // Monday's midnight
        addSale({.at = at(3, 1, 23, 59, 59), .total = 8, .branch = a});           // Sunday, still this month
        addSale({.at = at(2, 28, 23, 59, 59), .total = 16, .branch = a});         // last month
        addSale({.at = at(3, 4, 9), .total = 32, .branch = b});                   // today, the other branch
        // A sale with no branch counts for the business figures but for neither branch's own
        // figure.
        addSale({.at = at(3, 4, 9), .total = 64, .branch = QString()});           // today, no branch
        // The next three sales are all today, but each one is cancelled, deleted or belongs to
        // another business, so its bit must never show up in a sum. The completed 1024 sale must
        // show up.
        addSale({.at = at(3, 4, 9), .total = 128, .branch = a, .status = "cancelled"});
        addSale({.at = at(3, 4, 9), .total = 256, .branch = a, .deleted = true});
        addSale({.at = at(3, 4, 9), .total = 512, .branch = a, .business = "biz-elsewhere"});
        addSale({.at = at(3, 4, 9), .total = 1024, .branch = a, .status = "completed"});
    }

    // What a write threw (empty when it did not).
    static QString failureOf(QCoro::Task<db::Branch> task)
    {
        // Runs the write to its end. A thrown exception's message is returned in its place.
        try {
            await(std::move(task));
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        // An empty result means the write finished without throwing.
        return QString();
    }

    // The queue items of one record, in order.
    std::vector<Queued> queuedOf(const QString &id)
    {
        // Keeps the queue's own order, so a test can check how many items one record got and in
        // what sequence.
        std::vector<Queued> items;
        for (const Queued &item : queue())
            if (item.recordId == id)
                items.push_back(item);
        return items;
    }
};

TEST_F(BranchStateTest, EachFigureCountsFromItsStartOnAndLeavesOutCancelledDeletedAndOtherShops)
{
    ScopedClock clock(wednesday);
    seedAroundWednesday();

    const BusinessSalesStats stats = settledValue(businessSalesStatsProvider);
    // Today: 1 (midnight itself) + 32 + 64 + 1024 = 1121. The 2 at yesterday's last second is left
    // out.
    EXPECT_EQ(stats.todaySales, 1 + 32 + 64 + 1024) << "from today's midnight on, every branch and none";
    // The week adds the 2 from Tuesday and the 4 at Monday's midnight, giving 1127. The 8 falls on
    // Sunday, before the week began.
    EXPECT_EQ(stats.weekSales, 1 + 2 + 4 + 32 + 64 + 1024) << "from Monday's midnight on";
    // The month adds Sunday's 8, giving 1135. The 16 on the last day of the previous month stays
    // out.
    EXPECT_EQ(stats.monthSales, 1 + 2 + 4 + 8 + 32 + 64 + 1024) << "from the 1st at midnight on";

    // Branch a today counts 1 + 1024 = 1025. The 2 is yesterday's, the 64 has no branch, and 128,
    // 256 and 512 are excluded by status, deletion and business.
    EXPECT_EQ(settledValue(branchSalesProvider(branchIds[0])), 1 + 1024) << "midnight counts, 23:59:59 does not";
    // Branch b's 4 was at Monday's midnight, so only today's 32 counts.
    EXPECT_EQ(settledValue(branchSalesProvider(branchIds[1])), 32);
}

TEST_F(BranchStateTest, AWeekThatBeganLastMonthCountsMoreThanTheMonth)
{
    // Sunday 1 March: the week runs from Monday 23 February.
    ScopedClock clock(at(3, 1, 12));
    // This sale is at the Monday midnight that starts the week, so it counts for the week but
    // falls in the previous month.
    addSale({.at = at(2, 23), .total = 100});
    // One second before that Monday, so it falls outside every figure.
    addSale({.at = at(2, 22, 23, 59, 59), .total = 1000});
    addSale({.at = at(3, 1), .total = 10});

    const BusinessSalesStats stats = settledValue(businessSalesStatsProvider);
    // The week is 100 + 10 = 110 while the month is only 10, so the week figure is not capped at
    // the month.
    EXPECT_EQ(stats, (BusinessSalesStats{.todaySales = 10, .weekSales = 110, .monthSales = 10}));
}

TEST_F(BranchStateTest, TheFiguresFollowASaleMadeWhileTheyAreWatched)
{
    ScopedClock clock(wednesday);
    std::optional<BusinessSalesStats> stats;
    std::optional<qint64> branch;
    // Each listener keeps its last value whenever an update carries none, so a reload in progress
    // does not blank out what the test has already seen.
    auto watchStats = container->listen(
        businessSalesStatsProvider, [&](const auto &v) { stats = v.hasValue() ? std::optional(v.value()) : stats; },
        true);
    auto watchBranch = container->listen(
        branchSalesProvider(branchIds[0]), [&](const auto &v) { branch = v.hasValue() ? std::optional(v.value()) : branch; },
        true);
    // Both holders must have delivered a first value before the baseline is read.
    ASSERT_TRUE(waitUntil([&] { return stats && branch; }));
    EXPECT_EQ(stats->todaySales, 0);

    // A new sale while both listeners are live. Both figures must move to it without being read
    // again.
    addSale({.at = at(3, 4, 9, 30), .total = 2500});
    EXPECT_TRUE(waitUntil([&] { return stats->todaySales == 2500 && *branch == 2500; }))
        << "today " << stats->todaySales << ", branch " << *branch;
}

TEST_F(BranchStateTest, ACreateStoresTheTrimmedTextsAndQueuesTheRow)
{
    ScopedClock clock(wednesday);
    // The name is padded and the address is blank, to show that both are trimmed before they are
    // stored.
    const db::Branch made = await(notifier().createBranch(QStringLiteral("  Riverside  "), QStringLiteral("   ")));

    const auto stored = storedBranch(made.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->businessId, business);
    EXPECT_EQ(stored->name, "Riverside");
    EXPECT_EQ(stored->address, std::optional<QString>(QString())) << "an empty address is the empty text, not NULL";
    // The clock supplies both times, so creation and update times are equal on a new row.
    EXPECT_EQ(stored->createdAt, wednesday);
    EXPECT_EQ(stored->updatedAt, wednesday);
    EXPECT_EQ(stored->syncStatus, "pending");
    EXPECT_FALSE(stored->isDeleted);

    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "CREATE");
    EXPECT_EQ(items[0].table, "branches");
    EXPECT_EQ(items[0].recordId, made.id);
    // The stored row's JSON is re-parsed into the ordered type so the two can be compared as JSON
    // values.
    EXPECT_EQ(items[0].payload, Json::parse(stored->toJson().dump())) << "the row as stored";
    // After a successful write the notifier is back in its data state.
    EXPECT_TRUE(container->read(branchNotifierProvider).isData());
}

TEST_F(BranchStateTest, AnEditWritesTheTextsTimeAndMarkAndQueuesTheRowReadBack)
{
    const QString a = branchIds[0];
    // Marking the row synced first means the later "pending" can only have come from the edit.
    markSynced(a);
    const auto before = storedBranch(a);
    ASSERT_TRUE(before);

    const QDateTime edited = at(3, 5, 14, 30);
    // The clock is set after the row was read, so an updated time that differs from the created
    // time is clearly the edit's.
    ScopedClock clock(edited);
    await(notifier().updateBranch(a, QStringLiteral(" Main Street "), QStringLiteral(" 12 Rizal St. ")));

    const auto after = storedBranch(a);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name, "Main Street");
    EXPECT_EQ(after->address, std::optional<QString>(QStringLiteral("12 Rizal St.")));
    EXPECT_EQ(after->updatedAt, edited);
    EXPECT_EQ(after->createdAt, before->createdAt);
    EXPECT_EQ(after->syncStatus, "pending");

    // Filtering by record keeps out queue items that seeding may have added for other rows.
    const auto items = queuedOf(a);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "UPDATE");
    EXPECT_EQ(items[0].table, "branches");
    // Only what the edit changed travels, so another computer's change of
    // the same branch stands.
    EXPECT_EQ(items[0].payload, (Json{{"id", a.toStdString()},
                                      {"businessId", business.toStdString()},
                                      {"name", "Main Street"},
                                      {"address", "12 Rizal St."},
                                      {"updatedAt", ms(edited)}}));
}

TEST_F(BranchStateTest, AnEditSendsOnlyTheTextsThatDifferFromWhatTheFormOpenedWith)
{
    const QString a = branchIds[0];
    markSynced(a);
    const auto before = storedBranch(a);
    ASSERT_TRUE(before);
    // The texts the form opened with. A missing address opens as empty text.
    const branches::BranchTexts opened{before->name, before->address.value_or(QString())};
    ScopedClock clock(at(3, 5, 14, 30));

    // Saved as opened: nothing written or queued.
    await(notifier().updateBranch(a, opened.name, opened.address, opened));
    // An edit that changes nothing keeps the old update time and the synced mark, and writes
    // nothing.
    EXPECT_EQ(storedBranch(a)->updatedAt, before->updatedAt);
    EXPECT_EQ(storedBranch(a)->syncStatus, "synced");
    EXPECT_TRUE(queuedOf(a).empty());

    // Only the address changed: the name is not sent over another computer's.
    await(notifier().updateBranch(a, opened.name, QStringLiteral("12 Rizal St."), opened));
    const auto items = queuedOf(a);
    ASSERT_EQ(items.size(), 1u);
    // The unchanged name is left out of the payload, while the changed address is sent.
    EXPECT_FALSE(items[0].payload.contains("name"));
    EXPECT_EQ(items[0].payload["address"], "12 Rizal St.");
}

TEST_F(BranchStateTest, ADeleteIsSoftAndQueuesTheCardsBranchWithItsUpdateTimeUntouched)
{
    const QString a = branchIds[0];
    ScopedClock clock(wednesday);
    // A sale on the branch today, used at the end to show that deleting the branch does not drop
    // its orders from the business figures.
    addSale({.at = at(3, 4, 9), .total = 700, .branch = a});
    markSynced(a);
    const auto shown = storedBranch(a);
    ASSERT_TRUE(shown);

    // The clock moves two days on before the delete, so an untouched update time shows up as
    // different from now.
    clock.set(at(3, 6, 8));
    // The delete is handed the branch as the card showed it, and that copy is what gets queued.
    await(notifier().deleteBranch(*shown));

    const auto after = storedBranch(a);
    ASSERT_TRUE(after) << "the row stays";
    EXPECT_TRUE(after->isDeleted);
    EXPECT_EQ(after->syncStatus, "pending");
    EXPECT_EQ(after->updatedAt, shown->updatedAt) << "a delete does not touch the update time";

    const auto items = queuedOf(a);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "DELETE");
    EXPECT_EQ(items[0].table, "branches");
    // The expected payload is the card's row with only isDeleted and syncStatus changed.
    Json expected = Json::parse(shown->toJson().dump());
    expected["isDeleted"] = true;
    expected["syncStatus"] = "pending";
    EXPECT_EQ(items[0].payload, expected) << "the card's branch with only the two marks changed";
    EXPECT_EQ(items[0].payload["updatedAt"], ms(shown->updatedAt));

    const auto listed = settledValue(branchListProvider);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().id, branchIds[1]) << "the list leaves the deleted branch out";
    // Today is put back to the sale's day. Otherwise a 700 sale from two days ago would not count
    // as today.
    clock.set(wednesday);
    EXPECT_EQ(settledValue(businessSalesStatsProvider).todaySales, 700) << "its orders still count for the business";
}

TEST_F(BranchStateTest, OnlyTheOwnerWritesBranchesWhateverTheScreenShows)
{
    for (const QString role : {"manager", "cashier", "staff", "delivery"}) {
        SCOPED_TRACE(role.toStdString());
        // Each role signs in with a single branch. The last id is that role's branch.
        signInWith(role, 1);
        const QString a = branchIds.back();
        const auto shown = storedBranch(a);
        ASSERT_TRUE(shown);
        // A full copy of every branch taken before the writes, so it can be compared row by row
        // afterwards.
        const std::vector<db::Branch> before = storedBranches();

        EXPECT_EQ(failureOf(notifier().createBranch(QStringLiteral("Riverside"), QString())),
                  "Only the owner can manage branches.");
        EXPECT_EQ(failureOf(notifier().updateBranch(a, QStringLiteral("Renamed"), QString())),
                  "Only the owner can manage branches.");
        EXPECT_EQ(failureOf(notifier().deleteBranch(*shown)), "Only the owner can manage branches.");
        // A refused write leaves the notifier holding an error.
        EXPECT_TRUE(container->read(branchNotifierProvider).hasError());

        const std::vector<db::Branch> after = storedBranches();
        ASSERT_EQ(after.size(), before.size()) << "nothing added";
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << "nothing changed";
        EXPECT_TRUE(queue().empty()) << "nothing queued";
    }
}

TEST_F(BranchStateTest, AnotherShopsBranchOrABlankNameIsRefusedAndNothingWritten)
{
    // A branch that belongs to another business is looked up as missing, so the refusal reads "not
    // found" instead of showing that it exists.
    const QString theirs = addBranch(QStringLiteral("biz-elsewhere"), QStringLiteral("Their Branch"));
    const auto shown = storedBranch(theirs);
    ASSERT_TRUE(shown);
    EXPECT_EQ(failureOf(notifier().updateBranch(theirs, QStringLiteral("Mine now"), QString())), "Branch not found.");
    EXPECT_EQ(failureOf(notifier().deleteBranch(*shown)), "Branch not found.");
    // The name is checked after trimming, so whitespace alone counts as empty.
    EXPECT_EQ(failureOf(notifier().createBranch(QStringLiteral("   "), QString())), "Branch name cannot be empty.");
    EXPECT_EQ(failureOf(notifier().updateBranch(branchIds[0], QStringLiteral(" "), QString())),
              "Branch name cannot be empty.");

    EXPECT_EQ(storedBranch(theirs), shown);
    // The first branch keeps the name the fixture gave it, so the refused blank rename wrote
    // nothing.
    EXPECT_EQ(storedBranch(branchIds[0])->name, "Branch A");
    EXPECT_TRUE(queue().empty());
}

} // namespace

TEST_F(BranchStateTest, ADeletedActiveBranchIsLeftOnlyWhenItsLocalRowSaysSo)
{
    const QString a = branchIds[0];
    const QString b = branchIds[1];
    // Changes only the isDeleted column of the row, the same way a row pulled from elsewhere
    // would, without going through the notifier.
    auto markDeleted = [&](const QString &id) {
        // As a pulled row writes it: the row here, marked deleted.
        db::BranchesCompanion gone;
        gone.isDeleted = true;
        await(database().update(gone, database().branches().id.eq(id)));
    };
    auto active = [&] { return container->read(activeBranchProvider); };
    // Each case picks an active branch, then does something, then states the active-branch state
    // that must follow. ActiveBranchState{} is the state with nothing chosen.
    const struct {
        const char *name;
        std::function<void()> choose;
        std::function<void()> act;
        ActiveBranchState after;
    } cases[] = {
        {"deleted here", [&] { container->notifier(activeBranchProvider)->setActiveBranch(b); },
         [&] { await(notifier().deleteBranch(*storedBranch(b))); }, ActiveBranchState{}},
        {"deleted by a pulled row", [&] { container->notifier(activeBranchProvider)->setActiveBranch(b); },
         [&] { markDeleted(b); }, ActiveBranchState{}},
        {"another branch deleted", [&] { container->notifier(activeBranchProvider)->setActiveBranch(a); },
         [&] { markDeleted(b); }, ActiveBranchState{.activeBranchId = a, .assignedBranchId = {}, .isLocked = false}},
        {"the active branch not here yet",
         [&] { container->notifier(activeBranchProvider)->setActiveBranch(QStringLiteral("on-its-way")); },
         [&] { markDeleted(b); }, ActiveBranchState{.activeBranchId = QStringLiteral("on-its-way"), .assignedBranchId = {}, .isLocked = false}},
        {"a manager's assigned branch deleted",
         [&] { container->notifier(activeBranchProvider)->initialize(storedBranches(), QStringLiteral("manager"), b); },
         [&] { markDeleted(b); }, ActiveBranchState{}},
        {"a sign-in naming a branch deleted since",
         [&] { markDeleted(b); },
         [&] { container->notifier(activeBranchProvider)->initialize(storedBranches(), QStringLiteral("staff"), b); },
         ActiveBranchState{}},
    };
    // Before each case, branch b is made live again and the active branch is reset, so the cases
    // do not depend on each other.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db::BranchesCompanion live;
        live.isDeleted = false;
        await(database().update(live, database().branches().id.eq(b)));
        container->notifier(activeBranchProvider)->reset();
        c.choose();
        c.act();
        // The state must reach the expected value, and must still hold it after the short wait
        // below.
        EXPECT_TRUE(waitUntil([&] { return active() == c.after; })) << active().activeBranchId.toStdString();
        QTest::qWait(50); // bounded on purpose: a branch not deleted here stays chosen
        EXPECT_EQ(active(), c.after);
    }

    // A member set free of a deleted branch may choose at the gate.
    container->notifier(activeBranchProvider)->setActiveBranch(a);
    // After a deleted active branch was cleared, choosing a live branch still works.
    EXPECT_EQ(active().activeBranchId, a);
}

TEST_F(BranchStateTest, NothingNewGoesIntoADeletedBranchButItsBalancesAreTaken)
{
    const QString a = branchIds[0];
    const QString b = branchIds[1];
    // The order is seeded while branch b is still live, so there is a balance on it when the
    // branch is deleted.
    const QString order = seeds.order({.branch = b, .total = 5000, .balance = 5000, .business = business});
    db::BranchesCompanion gone;
    gone.isDeleted = true;
    await(database().update(gone, database().branches().id.eq(b)));

    const struct {
        const char *name;
        QString branch;
        bool refused;
    } cases[] = {
        {"a deleted branch", b, true},
        {"a live branch", a, false},
        {"a branch not here yet", QStringLiteral("on-its-way"), false},
        {"no branch", QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = c.branch;
        // The id is captured by value because the lambda is moved into the transaction.
        auto check = [id](db::Transaction &tx) {
            db::requireLiveBranch(tx, id);
            return true;
        };
        QString failure;
        try {
            await(database().transaction(std::move(check)));
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        // Only the deleted branch is refused. A live branch, an id not present here and no branch
        // at all all pass.
        EXPECT_EQ(failure, c.refused ? db::kBranchDeleted : QString());
    }

    // A payment on an order of the deleted branch is still taken: the balance
    // is owed whatever became of the branch.
    await(container->notifier(paymentNotifierProvider)
              ->recordPayment(5000, business, QStringLiteral("cash"), order, wednesday));
    // The payment on the deleted branch's order is recorded, and it is the only payment row.
    EXPECT_EQ(await(database().select<db::Payment>()).size(), 1u);
}
