// The expense book below the screens: where each period starts, what the
// total leaves out, and what each write stores, logs and queues - or refuses
// without leaving a trace.
#include "database/db_fixture.h"

#include "core/database/expense_writes.h"
#include "core/database/queries_expenses.h"
#include "core/expenses/expense_rules.h"
#include "core/utils/date_utils.h"
#include "support/test_clock.h"

#include <nlohmann/json.hpp>

using namespace qv;
using namespace qv::expenses;
using qv::test::await;
using qv::test::ScopedIds;
using Json = nlohmann::ordered_json;

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    // Local date and time, down to the second.
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

db::Expense expense(const QString &id, const QDateTime &date, qint64 amount, bool voided = false)
{
    // A row with only the fields the period rules and the total read, paid in cash.
    db::Expense row;
    row.id = id;
    row.expenseDate = date;
    row.amount = amount;
    row.isVoided = voided;
    row.paymentMethod = QStringLiteral("cash");
    return row;
}

TEST(ExpensePeriods, StartsOfTheThreePeriods)
{
    // 2026-03-02 is a Monday.
    struct Case {
        const char *name;
        ExpensePeriod period;
        QDateTime now;
        QDateTime start;
    };
    const Case cases[] = {
        {"today", ExpensePeriod::today, at(2026, 3, 4, 15, 30), at(2026, 3, 4)},
        {"week on a Monday", ExpensePeriod::weekly, at(2026, 3, 2, 8, 0), at(2026, 3, 2)},
        {"week on a Wednesday", ExpensePeriod::weekly, at(2026, 3, 4, 23, 59, 59), at(2026, 3, 2)},
        {"week on a Sunday", ExpensePeriod::weekly, at(2026, 3, 8, 0, 0, 1), at(2026, 3, 2)},
        {"week across a month", ExpensePeriod::weekly, at(2026, 4, 1, 12, 0), at(2026, 3, 30)},
        {"month", ExpensePeriod::monthly, at(2026, 3, 31, 22, 0), at(2026, 3, 1)},
        {"month on its first", ExpensePeriod::monthly, at(2026, 3, 1, 0, 0), at(2026, 3, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(periodStart(c.period, c.now), c.start);
    }
}

TEST(ExpensePeriods, RowsFromOneSecondBeforeTheStartWithNoEnd)
{
    const QDateTime now = at(2026, 3, 4, 10, 0); // a Wednesday
    const std::vector<db::Expense> rows{
        expense("tomorrow", at(2026, 3, 5, 9, 0), 100),
        expense("midnight", at(2026, 3, 4), 200),
        expense("lastSecondOfYesterday", at(2026, 3, 3, 23, 59, 59), 400),
        expense("monday", at(2026, 3, 2), 800),
        expense("sunday", at(2026, 3, 1, 23, 59, 59), 1600),
        expense("february", at(2026, 2, 28, 12, 0), 3200),
    };
    // Collects the ids of the rows inPeriod keeps, in the order of the input.
    auto ids = [&](ExpensePeriod period) {
        QStringList shown;
        for (const db::Expense &row : inPeriod(rows, period, now))
            shown << row.id;
        return shown;
    };
    // Today starts at 00:00, so the row at midnight counts, the one a second before it does not,
    // and a future row counts because periods have no end.
    EXPECT_EQ(ids(ExpensePeriod::today), (QStringList{"tomorrow", "midnight"}));
    EXPECT_EQ(ids(ExpensePeriod::weekly), (QStringList{"tomorrow", "midnight", "lastSecondOfYesterday", "monday"}));
    // The month starts March 1, so the row at 23:59:59 on the first counts and February's row does
    // not.
    EXPECT_EQ(ids(ExpensePeriod::monthly),
              (QStringList{"tomorrow", "midnight", "lastSecondOfYesterday", "monday", "sunday"}));
}

TEST(ExpenseRows, TotalLeavesVoidedRowsOut)
{
    const std::vector<db::Expense> rows{expense("a", at(2026, 3, 4), 50000, true), expense("b", at(2026, 3, 4), 70000),
                                        expense("c", at(2026, 3, 4), 0)};
    // The voided 50000 is left out and the zero row adds nothing: 70000 + 0 = 70000; an empty list
    // totals 0.
    EXPECT_EQ(totalOf(rows), 70000);
    EXPECT_EQ(totalOf({}), 0);
}

TEST(ExpenseRows, LabelsAndSubtitles)
{
    EXPECT_EQ(categoryLabel("deliveryFuel"), "Delivery Fuel");
    EXPECT_EQ(categoryLabel("salary"), "Employee Salary");
    // Category codes match exactly: a code with different capitals falls back to "Other", as an
    // unknown code does.
    EXPECT_EQ(categoryLabel("Salary"), "Other") << "codes match exactly";
    EXPECT_EQ(categoryLabel("lottery"), "Other");

    db::Expense row = expense("e", at(2026, 3, 4, 9, 5), 100);
    row.paymentMethod = QStringLiteral("bankTransfer");
    const QString date = DateUtils::formatShort(row.expenseDate);
    struct Case {
        const char *name;
        std::optional<QString> description;
        bool voided;
        QString line;
    };
    // The line is the short date, a bullet and the payment code in capitals, then the description
    // if there is one; an empty description adds nothing, and a voided row shows "Voided" instead
    // of its description.
    const Case cases[] = {
        {"no description", std::nullopt, false, date + " \u2022 BANKTRANSFER"},
        {"empty description", QString(), false, date + " \u2022 BANKTRANSFER"},
        {"description", QStringLiteral("Meralco"), false, date + " \u2022 BANKTRANSFER \u2022 Meralco"},
        {"voided hides the description", QStringLiteral("Meralco"), true, date + " \u2022 BANKTRANSFER \u2022 Voided"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        row.description = c.description;
        row.isVoided = c.voided;
        EXPECT_EQ(expenseSubtitle(row), c.line);
    }
}

TEST(ExpenseRows, AmountRefusals)
{
    // Three decimal places are not refused.
    EXPECT_EQ(amountRefusal(QStringLiteral("12.345")), std::nullopt);
    EXPECT_EQ(amountRefusal(QStringLiteral("0.01")), std::nullopt);
    EXPECT_EQ(amountRefusal(QStringLiteral("0")), "The amount must be more than \u20B10.00.");
    EXPECT_EQ(amountRefusal(QStringLiteral("abc")), "The amount must be more than \u20B10.00.")
        << "a text without digits reads as 0";
    // Two decimal points make the text unreadable as an amount.
    EXPECT_EQ(amountRefusal(QStringLiteral("1.2.3")), "Enter a valid amount.");
    // A minus sign anywhere, even after the number or after the peso sign, gives the negative
    // message.
    for (const char *negative : {"-50", "50-", "₱ -1.00"})
        EXPECT_EQ(amountRefusal(QString::fromUtf8(negative)), "The amount cannot be negative.") << negative;
    // A negative whole amount gets the "more than" message, not the negative one.
    EXPECT_EQ(amountRefusal(qint64(-500)), "The amount must be more than \u20B10.00.");
}

// A database with user-1 of business "biz", for writes that store an expense, log it and queue it
// for sync.
class ExpenseWritesTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        user = seeds.user({.id = QStringLiteral("user-1"), .business = business});
    }

    // Runs the body through syncedWrite and waits for its commit; an error the body throws reaches
    // the caller from await, which the refusal tests rely on.
    template <typename F>
    auto write(F body)
    {
        auto committed = db->syncedWrite(std::move(body));
        return await(std::move(committed));
    }

    // Fills every field the test leaves empty with a default; the business is always "biz",
    // whatever the test passes.
    db::Expense record(db::NewExpense fields)
    {
        fields.businessId = business;
        if (fields.recordedBy.isEmpty())
            fields.recordedBy = user;
        if (fields.category.isEmpty())
            fields.category = QStringLiteral("deliveryFuel");
        if (fields.paymentMethod.isEmpty())
            fields.paymentMethod = QStringLiteral("cash");
        if (!fields.expenseDate.isValid())
            fields.expenseDate = at(2026, 3, 4, 9, 0);
        return write([fields](db::Transaction &tx) { return db::writeNewExpense(tx, fields); });
    }

    struct Line {
        QString action, business, employee, related, record;
        std::optional<QString> reason;
    };
    // Reads the activity log in insertion order; a NULL reason becomes nullopt.
    std::vector<Line> auditLines()
    {
        std::vector<Line> lines;
        const auto r = sql("SELECT action, business_id, employee_id, related_id, related_record, reason "
                           "FROM activity_logs ORDER BY rowid");
        for (const auto &v : r.rows)
            lines.push_back({db::readText(v[0]), db::readText(v[1]), db::readText(v[2]), db::readText(v[3]),
                             db::readText(v[4]),
                             db::isNull(v[5]) ? std::nullopt : std::optional<QString>(db::readText(v[5]))});
        return lines;
    }

    struct Queued {
        QString recordId, table, operation;
        Json payload;
    };
    // Reads the sync queue in id order, with each payload parsed back into JSON.
    std::vector<Queued> queue()
    {
        std::vector<Queued> items;
        const auto r = sql("SELECT record_id, target_table, operation, payload FROM sync_queue ORDER BY id");
        for (const auto &v : r.rows)
            items.push_back({db::readText(v[0]), db::readText(v[1]), db::readText(v[2]),
                             Json::parse(db::readText(v[3]).toStdString())});
        return items;
    }

    std::optional<db::Expense> stored(const QString &id)
    {
        db::SelectOptions query;
        query.where = db->expenses().id.eq(id);
        auto rows = await(db->select<db::Expense>(query));
        return rows.empty() ? std::nullopt : std::optional<db::Expense>(rows.front());
    }

    // Empties the queue and the log, so the next write's trail is counted alone.
    void clearTrail()
    {
        sql("DELETE FROM sync_queue");
        sql("DELETE FROM activity_logs");
    }

    QString business = QStringLiteral("biz");
    QString user;
};

TEST_F(ExpenseWritesTest, ARecordedExpenseIsStoredLoggedByItsCodeAndQueued)
{
    // Every id generated in this test is this fixed value.
    ScopedIds ids([] { return QStringLiteral("11111111-2222-4333-8444-555555555555"); });
    const db::Expense row = record({.amount = 1235, .description = QStringLiteral("Gas"),
                                    .paymentMethod = QStringLiteral("gcash"), .activeBranchId = QStringLiteral("br-1")});

    EXPECT_EQ(row.id, "11111111-2222-4333-8444-555555555555");
    EXPECT_EQ(row.amount, 1235);
    EXPECT_EQ(row.category, "deliveryFuel");
    EXPECT_EQ(row.branchId, std::optional<QString>("br-1"));
    EXPECT_EQ(row.paymentMethod, "gcash");
    EXPECT_EQ(row.recordedBy, user);
    EXPECT_EQ(row.expenseDate, at(2026, 3, 4, 9, 0));
    EXPECT_FALSE(row.isVoided);
    EXPECT_FALSE(row.isDeleted);
    EXPECT_EQ(row.syncStatus, "pending");

    const auto lines = auditLines();
    ASSERT_EQ(lines.size(), 1u);
    // The log line names the category code, not the label shown on screen.
    EXPECT_EQ(lines[0].action, "Recorded expense for deliveryFuel") << "the code, not its label";
    EXPECT_EQ(lines[0].business, business);
    EXPECT_EQ(lines[0].employee, user);
    EXPECT_EQ(lines[0].related, row.id);
    EXPECT_EQ(lines[0].record, "expense");
    EXPECT_EQ(lines[0].reason, std::nullopt);

    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "CREATE");
    EXPECT_EQ(items[0].table, "expenses");
    EXPECT_EQ(items[0].recordId, row.id);
    // A create sends the whole stored row.
    EXPECT_EQ(items[0].payload, Json::parse(row.toJson().dump()));
}

// The branch is the active one if given, else the assigned one, else the first live branch of the
// business.
TEST_F(ExpenseWritesTest, TheBranchFallsBackInItsOrder)
{
    const QString deleted = seeds.branch({.name = QStringLiteral("Closed"), .deleted = true, .business = business});
    const QString otherShop = seeds.branch({.name = QStringLiteral("Elsewhere"), .business = QStringLiteral("biz-2")});
    auto branchOf = [&](const QString &active, const QString &assigned) {
        return record({.amount = 100, .activeBranchId = active, .assignedBranchId = assigned}).branchId;
    };
    // A deleted branch and another business's branch are never chosen, so with only those the
    // branch stays empty.
    EXPECT_EQ(branchOf({}, {}), std::nullopt) << "no live branch of the business";
    const QString first = seeds.branch({.name = QStringLiteral("First"), .business = business});
    seeds.branch({.name = QStringLiteral("Second"), .business = business});
    // With two live branches, the first one seeded is picked.
    EXPECT_EQ(branchOf({}, {}), std::optional<QString>(first));
    EXPECT_EQ(branchOf({}, "assigned"), std::optional<QString>("assigned"));
    EXPECT_EQ(branchOf("active", "assigned"), std::optional<QString>("active"));
    Q_UNUSED(deleted);
    Q_UNUSED(otherShop);
}

TEST_F(ExpenseWritesTest, AnAmountOfZeroOrLessWritesNothing)
{
    // Zero and a negative amount are both refused by the write itself.
    for (const qint64 amount : {qint64(0), qint64(-100)}) {
        SCOPED_TRACE(amount);
        EXPECT_THROW(record({.amount = amount}), db::ExpenseError);
    }
    // The refused writes left no expense row, no log line and no queued item.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM expenses"), 0);
    EXPECT_TRUE(auditLines().empty());
    EXPECT_TRUE(queue().empty());
}

TEST_F(ExpenseWritesTest, VoidKeepsTheRowWithItsReasonAndLogsTheWholeId)
{
    const db::Expense row = record({.amount = 50000});
    clearTrail();
    // The void is made by a different user than the one who recorded the expense.
    const db::Expense voided = write([id = row.id, b = business](db::Transaction &tx) {
        return db::writeExpenseVoid(tx, id, b, QStringLiteral("Wrong entry"), QStringLiteral("user-2"));
    });

    const auto after = stored(row.id);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->isVoided);
    EXPECT_EQ(after->voidReason, std::optional<QString>("Wrong entry"));
    EXPECT_FALSE(after->isDeleted);
    // A void keeps the row and its amount; only the void flags and the reason change.
    EXPECT_EQ(after->amount, 50000);

    const auto lines = auditLines();
    ASSERT_EQ(lines.size(), 1u);
    // The log line carries the whole id, not a shortened one.
    EXPECT_EQ(lines[0].action, "Voided expense #" + row.id);
    EXPECT_EQ(lines[0].employee, "user-2");
    EXPECT_EQ(lines[0].related, row.id);
    EXPECT_EQ(lines[0].record, "expense");
    EXPECT_EQ(lines[0].reason, std::optional<QString>("Wrong entry"));

    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "UPDATE");
    // The key, the business and what the void wrote.
    const Json stored = Json::parse(voided.toJson().dump());
    const Json sent{{"id", stored["id"]}, {"businessId", stored["businessId"]}, {"isVoided", true},
                    {"voidReason", "Wrong entry"}};
    EXPECT_EQ(items[0].payload, sent);
}

TEST_F(ExpenseWritesTest, DeleteMarksTheRowAndQueuesADelete)
{
    const db::Expense row = record({.amount = 50000});
    clearTrail();
    // Deleting marks the row, while the queue gets a DELETE operation.
    write([id = row.id, b = business](db::Transaction &tx) {
        return db::writeExpenseDelete(tx, id, b, QStringLiteral("user-2"));
    });

    const auto after = stored(row.id);
    ASSERT_TRUE(after) << "the row stays";
    EXPECT_TRUE(after->isDeleted);
    EXPECT_FALSE(after->isVoided);

    const auto lines = auditLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].action, "Deleted expense #" + row.id);
    EXPECT_EQ(lines[0].employee, "user-2");
    EXPECT_EQ(lines[0].reason, std::nullopt);

    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "DELETE");
    EXPECT_EQ(items[0].table, "expenses");
    EXPECT_EQ(items[0].payload["isDeleted"], true);
}

TEST_F(ExpenseWritesTest, VoidOrDeleteOfAMissingIdFailsAndLeavesNoTrace)
{
    const db::Expense row = record({.amount = 50000});
    clearTrail();
    struct Case {
        const char *name;
        std::function<db::Expense(db::Transaction &)> body;
    };
    // Both operations are given an id that was never stored.
    const Case cases[] = {
        {"void", [](db::Transaction &tx) { return db::writeExpenseVoid(tx, "nothing", "biz", "Wrong entry", "u"); }},
        {"delete", [](db::Transaction &tx) { return db::writeExpenseDelete(tx, "nothing", "biz", "u"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            write(c.body);
            ADD_FAILURE() << "no failure";
        } catch (const db::ExpenseError &error) {
            EXPECT_STREQ(error.what(), "Expense not found.");
        }
        // The failure left no log line and no queued item behind.
        EXPECT_TRUE(auditLines().empty());
        EXPECT_TRUE(queue().empty());
    }
    // The existing row is untouched by either failed write.
    const auto untouched = stored(row.id);
    ASSERT_TRUE(untouched);
    EXPECT_FALSE(untouched->isVoided);
    EXPECT_FALSE(untouched->isDeleted);
}

} // namespace

// The expenses screen's read: each period's rows and total come from the
// database, the same rows the period rule picks from the live list.
class ExpensePeriodQueryTest : public test::DbTest {
protected:
    // Inserts a row of business "biz-q" by default; an empty branch is stored as NULL.
    void add(const QString &id, const QDateTime &date, qint64 amount, const QString &branch = QStringLiteral("br-a"),
             bool voided = false, bool deleted = false, const QString &business = QStringLiteral("biz-q"))
    {
        auto row = db::ExpensesCompanion::insert(business, amount, QStringLiteral("rent"), QStringLiteral("user-1"));
        row.id = id;
        row.branchId = branch.isEmpty() ? std::optional<QString>() : std::optional<QString>(branch);
        row.expenseDate = date;
        row.isVoided = voided;
        row.isDeleted = deleted;
        await(db->insertReturning(row));
    }

    // Asks for today, the week and the month at once; the answer has one entry per start, in that
    // order, and an empty branch means all branches.
    std::vector<db::ExpensePeriodRows> periods(const QDateTime &now, const QString &branch = QString())
    {
        std::vector<QDateTime> starts;
        for (const ExpensePeriod period : {ExpensePeriod::today, ExpensePeriod::weekly, ExpensePeriod::monthly})
            starts.push_back(periodStart(period, now));
        return await(db::expensesSince(*db, QStringLiteral("biz-q"), branch, starts)).value;
    }

    static QStringList ids(const std::vector<db::Expense> &rows)
    {
        QStringList out;
        for (const db::Expense &row : rows)
            out << row.id;
        return out;
    }
};

TEST_F(ExpensePeriodQueryTest, EachPeriodIsTheRuleOverTheLiveListWithItsTotal)
{
    // The live list the screen read before: not deleted, of the business, newest first.
    add("tomorrow", at(2026, 4, 2, 9, 0), 100);
    add("firstOfApril", at(2026, 4, 1), 200);
    add("voidedToday", at(2026, 4, 1, 8, 0), 5000, QStringLiteral("br-a"), true);
    add("lastSecondOfMarch", at(2026, 3, 31, 23, 59, 59), 400);
    add("mondayMarch30", at(2026, 3, 30), 800);
    add("sundayMarch29", at(2026, 3, 29, 23, 59, 59), 1600);
    add("wednesdayMarch4", at(2026, 3, 4, 10, 0), 3200, QString());
    add("marchFirst", at(2026, 3, 1), 6400, QStringLiteral("br-b"));
    add("february", at(2026, 2, 28, 12, 0), 12800);
    add("deleted", at(2026, 4, 1, 9, 0), 99900, QStringLiteral("br-a"), false, true);
    add("otherShop", at(2026, 4, 1, 9, 0), 99900, QStringLiteral("br-a"), false, false, QStringLiteral("biz-else"));
    // The live list: not deleted, of this business, newest first.
    db::SelectOptions live;
    live.where = db->expenses().isDeleted.eq(false) && db->expenses().businessId.eq(QStringLiteral("biz-q"));
    live.orderBy.push_back(db->expenses().expenseDate.desc());
    const std::vector<db::Expense> all = await(db->select<db::Expense>(live));

    struct Case {
        const char *name;
        QDateTime now;
    };
    // On April 1st the week began in March, before the month did.
    const Case cases[] = {{"week across the month", at(2026, 4, 1, 10, 0)}, {"mid-month", at(2026, 3, 4, 18, 0)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = periods(c.now);
        ASSERT_EQ(read.size(), 3u);
        for (const ExpensePeriod period : {ExpensePeriod::today, ExpensePeriod::weekly, ExpensePeriod::monthly}) {
            SCOPED_TRACE(int(period));
            // The read is indexed by the period's enum value, so the starts have to stay in enum
            // order.
            const db::ExpensePeriodRows &p = read[std::size_t(period)];
            const std::vector<db::Expense> expected = inPeriod(all, period, c.now);
            EXPECT_EQ(p.start, periodStart(period, c.now));
            EXPECT_EQ(ids(p.rows), ids(expected));
            EXPECT_EQ(p.total, totalOf(expected));
        }
    }
    const auto april = periods(at(2026, 4, 1, 10, 0));
    // Rows come newest first; the row dated exactly at the start is kept, and so is the voided
    // one.
    EXPECT_EQ(ids(april[0].rows), (QStringList{"tomorrow", "voidedToday", "firstOfApril"}))
        << "a row dated exactly at the start counts, so does a later one; a voided one stays";
    // 100 + 200 = 300; the voided 5000 is left out, and the deleted row and the other business's
    // row are not read at all.
    EXPECT_EQ(april[0].total, 300) << "the voided row is left out of the total";
}

TEST_F(ExpensePeriodQueryTest, ABranchKeepsItsOwnRowsOnly)
{
    add("ofA", at(2026, 3, 4, 9, 0), 100, QStringLiteral("br-a"));
    add("ofB", at(2026, 3, 4, 10, 0), 200, QStringLiteral("br-b"));
    add("ofNone", at(2026, 3, 4, 11, 0), 400, QString());
    const QDateTime now = at(2026, 3, 4, 12, 0);
    // With no branch given, every branch is read, the row without one included.
    EXPECT_EQ(ids(periods(now)[0].rows), (QStringList{"ofNone", "ofB", "ofA"}));
    const auto ofA = periods(now, QStringLiteral("br-a"));
    // Asking for br-a drops both br-b's row and the row without a branch.
    EXPECT_EQ(ids(ofA[0].rows), QStringList{"ofA"});
    EXPECT_EQ(ofA[0].total, 100);
    // With no starts, nothing is returned.
    EXPECT_TRUE(await(db::expensesSince(*db, QStringLiteral("biz-q"), QString(), {})).value.empty());
}
