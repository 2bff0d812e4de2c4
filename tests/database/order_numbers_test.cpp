// The number an order from another computer is stored under when its own is
// taken here, and the scan of a number that several orders hold.
#include "db_fixture.h"

#include "core/database/order_writes.h"

using namespace qv;
using namespace qv::db;
using qv::test::await;

namespace {

const QString kNumber = QStringLiteral("QV-biz1-20261215-101500");

class OrderNumbersTest : public test::DbTest {
protected:
    void hold(const QString &number, bool deleted = false, const QString &business = QStringLiteral("biz"))
    {
        seeds.order({.number = number, .deleted = deleted, .business = business});
    }
    QString storedUnder(const QString &incoming)
    {
        return await(db->transaction([incoming](Transaction &tx) { return freeOrderNumberFor(tx, incoming); }));
    }
};

} // namespace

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
        sql("DELETE FROM orders");
        for (const auto &[number, deleted] : c.held)
            hold(number, deleted);
        EXPECT_EQ(storedUnder(c.incoming), c.stored);
    }
}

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

TEST_F(OrderNumbersTest, AScannedNumberThatSeveralOrdersHoldListsThemAll)
{
    const QString mine = seeds.order({.id = "mine", .number = kNumber});
    const QString theirs = seeds.order({.id = "theirs", .branch = QStringLiteral("br2"), .number = kNumber + "-2"});
    const QString third = seeds.order({.id = "third", .number = kNumber + "-3"});
    seeds.order({.id = "gone", .number = kNumber + "-4", .deleted = true});
    seeds.order({.id = "later", .number = "QV-biz1-20261215-101501"});
    seeds.order({.id = "elsewhere", .number = kNumber + "-5", .business = "biz2"});
    seeds.order({.id = "lone", .number = "QV-biz1-20261215-111111"});

    const auto lookUp = [&](const QString &scanned) {
        const ScanLookup found = await(db->lookupScannedCode(scanned, QStringLiteral("biz")));
        QStringList ids;
        for (const Order &order : found.sameNumber)
            ids << order.id;
        return std::make_pair(found.order ? found.order->id : QString(), ids);
    };
    const struct {
        QString scanned;
        QString opened;
        QStringList listed;
    } cases[] = {
        {kNumber, {}, {"mine", "theirs", "third"}},
        {kNumber.toLower(), {}, {"mine", "theirs", "third"}},
        // A suffixed number, or one held once, opens its order as before.
        {kNumber + "-2", "theirs", {}},
        {"QV-biz1-20261215-111111", "lone", {}},
        {"QV-biz1-20261215-101501", "later", {}},
    };
    for (const auto &c : cases) {
        const auto [opened, listed] = lookUp(c.scanned);
        EXPECT_EQ(opened, c.opened) << c.scanned.toStdString();
        EXPECT_EQ(listed, c.listed) << c.scanned.toStdString();
    }
}
