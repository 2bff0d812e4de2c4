// The number an order from another computer is stored under when its own is
// taken here, and the orders that a printed number names.
#include "db_fixture.h"

#include "core/database/order_numbers.h"
#include "core/database/order_writes.h"

using namespace qv;
using namespace qv::db;
using qv::test::await;

namespace {

// A number in the QV shape; the tests build suffixed forms by appending "-2", "-3" and so on, and
// its next-second neighbour by changing the last digit.
const QString kNumber = QStringLiteral("QV-biz1-20261215-101500");

class OrderNumbersTest : public test::DbTest {
protected:
    // Seeds one order with only its number, deleted flag and business set; the default business
    // "biz" is the one the lookups below ask about.
    void hold(const QString &number, bool deleted = false, const QString &business = QStringLiteral("biz"))
    {
        seeds.order({.number = number, .deleted = deleted, .business = business});
    }
    // Runs freeOrderNumberFor inside a transaction and waits for the result, so the answer
    // reflects exactly the orders seeded before the call.
    QString storedUnder(const QString &incoming)
    {
        return await(db->transaction([incoming](Transaction &tx) { return freeOrderNumberFor(tx, incoming); }));
    }
};

} // namespace

// Each case starts from an empty orders table, seeds its held numbers and asks which number an
// incoming order would be stored under. A deleted order still holds its number. For example, when
// kNumber and kNumber-2 are held, kNumber goes to kNumber-3. The order one second later (ending
// 101501) is a different number and never pushes the suffix on.
TEST_F(OrderNumbersTest, ATakenNumberGetsTheFirstFreeSuffixNeverAnotherSecond)
{
    const struct {
        const char *what;
        std::vector<std::pair<QString, bool>> held; // number, deleted
        QString incoming;
        QString stored;
    } cases[] = {
        {"free", {}, kNumber, kNumber},
        {"taken", {{kNumber, false}}, kNumber, kNumber + "-2"},
        {"taken with its first suffix", {{kNumber, false}, {kNumber + "-2", false}}, kNumber, kNumber + "-3"},
        {"held by a deleted order", {{kNumber, true}}, kNumber, kNumber + "-2"},
        {"a deleted order holds the suffix", {{kNumber, false}, {kNumber + "-2", true}}, kNumber, kNumber + "-3"},
        {"the next second is no concern", {{kNumber, false}, {"QV-biz1-20261215-101501", false}}, kNumber,
         kNumber + "-2"},
        {"a suffixed number counts on from its base", {{kNumber, false}, {kNumber + "-2", false}}, kNumber + "-2",
         kNumber + "-3"},
        {"a suffixed number that is free stays", {{kNumber, false}}, kNumber + "-2", kNumber + "-2"},
        {"not a number of ours", {{"LEGACY-7", false}}, "LEGACY-7", "LEGACY-7-2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the orders between cases; without this, numbers held by an earlier case would
        // take numbers in later ones and shift their expected suffixes.
        sql("DELETE FROM orders");
        // The suffixed form kNumber-2 counts on from its base, so with kNumber and kNumber-2 both
        // held an incoming kNumber-2 becomes kNumber-3 rather than kNumber-2-2.
        for (const auto &[number, deleted] : c.held)
            hold(number, deleted);
        EXPECT_EQ(storedUnder(c.incoming), c.stored);
    }
}

// A stored number belongs to a base only when it equals the base, ignoring case, or equals the
// base followed by "-" and one or more digits. "-", "-2a", a glued "2", a second suffix "-2-3" and
// a shortened base all fail.
TEST(OrderNumberSuffix, OnlyTheNumberOrItWithADigitSuffixCounts)
{
    const struct {
        QString stored;
        bool counts;
    } cases[] = {
        {kNumber, true},          {kNumber + "-2", true},    {kNumber + "-12", true},  {kNumber.toLower(), true},
        {kNumber + "-", false},   {kNumber + "-2a", false},  {kNumber + "2", false},   {kNumber + "-2-3", false},
        {"QV-biz1-20261215-1015", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isNumberOrSuffixed(c.stored, kNumber), c.counts) << c.stored.toStdString();
}

TEST_F(OrderNumbersTest, ANumberNamesItsOrderAndItsSuffixedFormsOnly)
{
    // These seeds set up the exclusions the cases check. "theirs" lives on another branch and
    // still counts. "gone" is deleted, "elsewhere" belongs to business biz2, and "later" is the
    // next second; none of these three is named.
    seeds.order({.id = "mine", .number = kNumber});
    seeds.order({.id = "theirs", .branch = QStringLiteral("br2"), .number = kNumber + "-2"});
    seeds.order({.id = "third", .number = kNumber + "-3"});
    seeds.order({.id = "gone", .number = kNumber + "-4", .deleted = true});
    seeds.order({.id = "later", .number = "QV-biz1-20261215-101501"});
    seeds.order({.id = "elsewhere", .number = kNumber + "-5", .business = "biz2"});
    seeds.order({.id = "lone", .number = "QV-biz1-20261215-111111"});

    const struct {
        QString number;
        QStringList holders;
    } cases[] = {
        // Any branch; not a deleted order, another business's or the next second's.
        {kNumber, {"mine", "theirs", "third"}},
        {kNumber.toLower(), {"mine", "theirs", "third"}},
        // A suffixed form names its whole family.
        {kNumber + "-2", {"mine", "theirs", "third"}},
        {"QV-biz1-20261215-111111", {"lone"}},
        {"QV-biz1-20261215-101501", {"later"}},
        {"QV-biz1-20261215-10150", {}},
        {"nothing", {}},
    };
    for (const auto &c : cases) {
        QStringList ids;
        // The ids are compared as an ordered list, so the order in which numberFamilyOf returns
        // the live orders matters, not only which orders it returns.
        for (const Order &order : await(numberFamilyOf(*db, c.number, QStringLiteral("biz"))).live)
            ids << order.id;
        EXPECT_EQ(ids, c.holders) << c.number.toStdString();
    }
}

// The plan must use the lower-case number index and must not scan the orders table. Each EXPLAIN
// QUERY PLAN row carries its detail text in its last column, which is why row.back() is read.
TEST_F(OrderNumbersTest, TheNumberLookupReadsTheNumberIndexOnly)
{
    hold(kNumber);
    const Statement select = selectStatement(Order::shape(), ordersNumberedOf(db->orders(), kNumber, "biz"));
    QStringList steps;
    for (const auto &row : sql("EXPLAIN QUERY PLAN " + select.sql, select.params).rows)
        steps << readText(row.back());
    const QString text = steps.join(QStringLiteral(" | "));
    EXPECT_TRUE(text.contains("idx_orders_order_number_lower")) << text.toStdString();
    EXPECT_FALSE(text.contains("SCAN orders")) << text.toStdString();
}

// Checks the base a scanned number resolves to, the live orders of that family, and whether the
// family is shared. For QV-shaped numbers a trailing "-digits" is taken off even when nothing is
// stored, as with 999999-2. For other numbers, LEGACY-7-2 resolves to LEGACY-7 only because
// LEGACY-7 is stored. Deleted orders still make a family shared. A suffixed scan is shared even
// with a single live holder, and an order of another business counts for nothing.
TEST_F(OrderNumbersTest, OnlyANumberNoOtherOrderSharesABaseWithNamesOneOrder)
{
    const QString lone = QStringLiteral("QV-biz1-20261215-111111");
    const QString goneBase = QStringLiteral("QV-biz1-20261215-121212");
    const QString goneSuffix = QStringLiteral("QV-biz1-20261215-131313");
    seeds.order({.id = "mine", .number = kNumber});
    seeds.order({.id = "theirs", .number = kNumber + "-2"});
    seeds.order({.id = "lone", .number = lone});
    // A deletion leaves the number taken: the suffix stays ambiguous.
    seeds.order({.id = "deleted base", .number = goneBase, .deleted = true});
    seeds.order({.id = "after the deleted", .number = goneBase + "-2"});
    seeds.order({.id = "kept", .number = goneSuffix});
    seeds.order({.id = "deleted suffix", .number = goneSuffix + "-2", .deleted = true});
    // Numbers not of our shape count as suffixed only after a stored one.
    seeds.order({.id = "legacy", .number = "LEGACY-7"});
    seeds.order({.id = "legacy suffixed", .number = "LEGACY-7-2"});
    seeds.order({.id = "plain", .number = "ORDER-9"});
    seeds.order({.id = "elsewhere", .number = lone + "-2", .business = "biz2"});

    const struct {
        QString scanned;
        QString base;
        QStringList live;
        bool shared;
    } cases[] = {
        {kNumber, kNumber, {"mine", "theirs"}, true},
        {kNumber + "-2", kNumber, {"mine", "theirs"}, true},
        {kNumber.toLower() + "-2", kNumber.toLower(), {"mine", "theirs"}, true},
        {kNumber + "-3", kNumber, {"mine", "theirs"}, true}, // a suffix given on another computer
        {lone, lone, {"lone"}, false},
        {lone + "-2", lone, {"lone"}, true}, // another business's suffix does not count
        {goneBase + "-2", goneBase, {"after the deleted"}, true},
        {goneBase, goneBase, {"after the deleted"}, true},
        {goneSuffix, goneSuffix, {"kept"}, true},
        {"LEGACY-7", "LEGACY-7", {"legacy", "legacy suffixed"}, true},
        {"LEGACY-7-2", "LEGACY-7", {"legacy", "legacy suffixed"}, true},
        {"ORDER-9", "ORDER-9", {"plain"}, false},
        // The date part of a number is no base of its own.
        {"QV-biz1-20261215", "QV-biz1-20261215", {}, false},
        {"QV-biz1-20261215-999999-2", "QV-biz1-20261215-999999", {}, true},
        {"Ab3xQ9zK", "Ab3xQ9zK", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scanned.toStdString());
        const NumberFamily family = await(numberFamilyOf(*db, c.scanned, QStringLiteral("biz")));
        EXPECT_EQ(family.base, c.base);
        QStringList ids;
        for (const Order &order : family.live)
            ids << order.id;
        EXPECT_EQ(ids, c.live);
        EXPECT_EQ(family.shared, c.shared);
    }
}
