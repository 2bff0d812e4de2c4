// The order list's page, counts and search as the database works them out,
// over a small branch, and checked against a plain model of the list on
// random branches.
#include "core/database/app_database.h"
#include "core/utils/data_paths.h"
#include "support/await.h"
#include "support/seeds.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>
#include <map>

namespace qv::db {
namespace {

using test::await;

const QString biz = QStringLiteral("biz1");
const QString branch = QStringLiteral("br1");
const QDateTime t0(QDate(2025, 3, 1), QTime(9, 0));

class OrderListQueryTest : public test::DataDirTest {
protected:
    void SetUp() override
    {
        test::DataDirTest::SetUp();
        db = std::make_unique<AppDatabase>(openConnection());
    }
    void TearDown() override
    {
        await(db->close());
        db.reset();
    }

    // An order named `name` (its id and claim code), created `minute`
    // minutes after t0.
    void add(const QString &name, const QString &customer, const char *status, int minute, qint64 amount = 1000,
             const QString &branchId = branch, bool deleted = false)
    {
        seeds.order({.customerId = customer,
                     .id = name,
                     .branch = branchId,
                     .number = QStringLiteral("QV-biz1-") + name,
                     .claim = QStringLiteral("Claim") + name,
                     .status = QString::fromLatin1(status),
                     .total = amount,
                     .createdAt = t0.addSecs(60 * minute),
                     .updatedAt = t0,
                     .createdBy = QStringLiteral("u1"),
                     .deleted = deleted});
    }
    void addCustomer(const QString &id, const QString &name, std::optional<QString> phone, bool deleted = false)
    {
        seeds.customer({.name = name, .id = id, .phone = phone, .deleted = deleted});
    }

    OrderListPage page(OrderTab tab, OrderSort sort = OrderSort::dateDesc, int page = 1)
    {
        OrderListRequest r{biz, branch, tab, sort, page};
        return await(db->orderListPage(r)).value;
    }
    // "a" for a single order, "[a b]" for a group (oldest first).
    static QStringList shown(const OrderListPage &p)
    {
        QStringList out;
        for (const auto &entry : p.entries) {
            QStringList ids;
            for (const auto &o : entry.orders)
                ids << o.id;
            out << (entry.isGroup() ? QLatin1Char('[') + ids.join(QLatin1Char(' ')) + QLatin1Char(']') : ids.front());
        }
        return out;
    }
    QStringList search(const QString &lowerQuery)
    {
        QStringList ids;
        for (const auto &o : await(db->searchBranchOrders(biz, branch, lowerQuery, 100)).value)
            ids << o.id;
        return ids;
    }

    std::unique_ptr<AppDatabase> db;
    test::Seeds seeds{[this]() -> AppDatabase & { return *db; }, biz};
};

// Ann has two open orders and a completed one, Ben one open order, Cy a
// cancelled and a ready one, Dee two ready ones.
TEST_F(OrderListQueryTest, TabsGroupAndMergeByCreation)
{
    add("a1", "ann", "washing", 10, 500);
    add("a2", "ann", "received", 40, 900);
    add("a3", "ann", "completed", 50, 300);
    add("b1", "ben", "washing", 30, 700);
    add("c1", "cy", "cancelled", 20, 100);
    add("c2", "cy", "ready", 60, 800);
    add("d1", "dee", "ready", 5, 200);
    add("d2", "dee", "ready", 15, 400);
    add("x1", "ann", "washing", 70, 100, QStringLiteral("br2"));
    add("x2", "ann", "washing", 80, 100, branch, true);

    struct Case {
        OrderTab tab;
        OrderSort sort;
        QStringList expected;
    };
    const std::vector<Case> cases{
        // Newest first: a group stands where its newest order would.
        {OrderTab::all, OrderSort::dateDesc, {"c2", "a3", "[a1 a2]", "b1", "c1", "[d1 d2]"}},
        // Groups whose newest is later than the oldest rest entry lead.
        // Dee's newest (0:15) is not later than the oldest rest entry (0:20).
        {OrderTab::all, OrderSort::dateAsc, {"[a1 a2]", "c1", "b1", "a3", "c2", "[d1 d2]"}},
        // A group goes before the first rest entry created before its newest.
        {OrderTab::all, OrderSort::amountDesc, {"c2", "[a1 a2]", "b1", "a3", "c1", "[d1 d2]"}},
        {OrderTab::all, OrderSort::amountAsc, {"[a1 a2]", "c1", "a3", "b1", "c2", "[d1 d2]"}},
        {OrderTab::active, OrderSort::dateDesc, {"c2", "[a1 a2]", "b1", "[d1 d2]"}},
        // Only orders of the tab group: Cy's ready order stands alone.
        {OrderTab::ready, OrderSort::dateDesc, {"c2", "[d1 d2]"}},
        {OrderTab::completed, OrderSort::dateDesc, {"a3"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(page(c.tab, c.sort)), c.expected) << orderSortKey(c.sort).toStdString() << " tab " << int(c.tab);

    const OrderTabCounts counts = page(OrderTab::ready).counts;
    EXPECT_EQ(counts.all, 8) << "another branch and deleted rows are not counted";
    EXPECT_EQ(counts.active, 6) << "cancelled counts under All only";
    EXPECT_EQ(counts.ready, 3);
    EXPECT_EQ(counts.completed, 1);
    EXPECT_EQ(page(OrderTab::all).entryCount, 6) << "a group counts once";
}

TEST_F(OrderListQueryTest, SingleOfTheSameTimeStandsBeforeTheGroup)
{
    add("g1", "gia", "washing", 1);
    add("g2", "gia", "washing", 20);
    add("s1", "sam", "completed", 20);
    add("s2", "sue", "received", 20);
    EXPECT_EQ(shown(page(OrderTab::all)), (QStringList{"s2", "s1", "[g1 g2]"}));
}

TEST_F(OrderListQueryTest, PagesOfFifteenWithTheClamp)
{
    for (int i = 0; i < 16; ++i)
        add(QStringLiteral("o%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("c%1").arg(i), "completed", i);
    const OrderListPage second = page(OrderTab::all, OrderSort::dateDesc, 2);
    EXPECT_EQ(second.pageCount, 2);
    EXPECT_EQ(second.page, 2);
    EXPECT_EQ(shown(second), QStringList{"o00"});
    EXPECT_EQ(page(OrderTab::all, OrderSort::dateDesc, 1).entries.size(), 15u);

    // Deleting one leaves 15: page 2 is lowered to page 1 of 1.
    OrdersCompanion gone;
    gone.isDeleted = true;
    await(db->update(gone, db->orders().id.eq(QStringLiteral("o15"))));
    const OrderListPage clamped = page(OrderTab::all, OrderSort::dateDesc, 2);
    EXPECT_EQ(clamped.page, 1);
    EXPECT_EQ(clamped.pageCount, 1);
    EXPECT_EQ(clamped.entries.size(), 15u);

    const OrderListPage empty = page(OrderTab::ready, OrderSort::dateDesc, 3);
    EXPECT_EQ(empty.entryCount, 0);
    EXPECT_EQ(empty.page, 1);
    EXPECT_EQ(empty.pageCount, 1);
    EXPECT_TRUE(empty.entries.empty());
}

// The page carries the customers its cards name: those of its orders (a
// group's too), not deleted, of the business, and no one else.
TEST_F(OrderListQueryTest, ThePageCarriesTheCustomersOfItsOrders)
{
    addCustomer("ann", QStringLiteral("Ann"), QStringLiteral("0917"));
    addCustomer("ben", QStringLiteral("Ben"), std::nullopt);
    addCustomer("old", QStringLiteral("Old"), std::nullopt, true);
    addCustomer("zed", QStringLiteral("Zed"), std::nullopt);
    seeds.customer({.name = QStringLiteral("Elsewhere"), .id = QStringLiteral("far"), .business = QStringLiteral("biz2")});
    add("a1", "ann", "washing", 1);
    add("a2", "ann", "washing", 2);
    add("b1", "ben", "completed", 3);
    add("o1", "old", "completed", 4);
    add("f1", "far", "completed", 5);
    add("w1", "", "completed", 6);
    for (int i = 0; i < 15; ++i)
        add(QStringLiteral("z%1").arg(i), "zed", "completed", 100 + i);

    const auto names = [](const OrderListPage &p) {
        QStringList out;
        for (const Customer &c : p.customers)
            out << c.name;
        return out;
    };
    EXPECT_EQ(names(page(OrderTab::all)), QStringList{"Zed"}) << "the first page holds Zed's orders only";
    EXPECT_EQ(names(page(OrderTab::all, OrderSort::dateDesc, 2)), (QStringList{"Ann", "Ben"}));
    EXPECT_EQ(names(page(OrderTab::active)), QStringList{"Ann"});
    EXPECT_TRUE(page(OrderTab::ready).customers.empty());
}

TEST_F(OrderListQueryTest, SearchMatchesNumberClaimNameAndPhone)
{
    addCustomer("ann", QStringLiteral("Ann NIÑO"), QStringLiteral("0917 555 4242"));
    addCustomer("ben", QStringLiteral("Ben"), std::nullopt);
    addCustomer("old", QStringLiteral("Old 4242"), std::nullopt, true);
    add("o1", "ann", "completed", 1);
    add("o2", "ben", "cancelled", 2);
    add("o3", "old", "washing", 3);
    add("o4", "ben", "washing", 4, 1000, QStringLiteral("br2"));

    struct Case {
        QString query;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"", {"o3", "o2", "o1"}},            // everything, cancelled too, newest first
        {"4242", {"o1"}},                    // phone digits; a deleted customer's name is not searched
        {"niño", {"o1"}},                    // names lower-cased in full
        {"claimo2", {"o2"}},                 // claim codes ignore case
        {"qv-biz1-o", {"o3", "o2", "o1"}},   // order numbers
        {"ben ", {}},                        // a trailing blank is matched as typed
        {"%", {}},                           // no wildcards
        {"o3", {"o3"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search(c.query), c.expected) << c.query.toStdString();
}

// Two computers that number an order in the same second store each
// other's with a suffix, given on arrival: a suffixed number shown on one
// may be another order here. Typed, it lists its whole family in the branch.
TEST_F(OrderListQueryTest, ASuffixedNumberListsItsFamilyInTheBranch)
{
    const QString base = QStringLiteral("QV-biz1-20250301-090000");
    const struct {
        const char *id;
        QString number;
        QString branchId;
        bool deleted;
    } orders[] = {
        {"f1", base, branch, false},
        {"f2", base + QStringLiteral("-2"), branch, false},
        {"f3", base + QStringLiteral("-3"), QStringLiteral("br2"), false},
        {"f4", base + QStringLiteral("-4"), branch, true},
        {"n5", QStringLiteral("QV-biz1-20250301-090001"), branch, false},
        {"n6", base + QStringLiteral("-2-1"), branch, false},
    };
    int minute = 0;
    for (const auto &o : orders) {
        seeds.order({.customerId = QStringLiteral("ann"),
                     .id = QString::fromLatin1(o.id),
                     .branch = o.branchId,
                     .number = o.number,
                     .claim = QStringLiteral("CLM") + QString::fromLatin1(o.id),
                     .status = QStringLiteral("received"),
                     .createdAt = t0.addSecs(60 * ++minute),
                     .updatedAt = t0,
                     .createdBy = QStringLiteral("u1"),
                     .deleted = o.deleted});
    }
    struct Case {
        QString query;
        QStringList expected;
    };
    const QString lower = base.toLower();
    const std::vector<Case> cases{
        {lower, {"n6", "f2", "f1"}},                  // what holds the text, as ever
        {lower + "-2", {"n6", "f2", "f1"}},           // its holders and its base
        {lower + "-3", {"f2", "f1"}},                 // held in another branch only: the branch's family
        {lower + "-4", {"f2", "f1"}},                 // a deleted holder is not listed
        {lower + "-9", {"f2", "f1"}},                 // a suffix no order holds here
        {lower + "-2-1", {"n6", "f2"}},               // the suffixed form of a stored number
        {QStringLiteral("qv-biz1-20250301-090001"), {"n5"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search(c.query), c.expected) << c.query.toStdString();
}

// The list as the counter would work it out in memory, from the branch's
// orders newest first, with the same tie rules as the database.
struct ModelOrder {
    QString id;
    QString customer;
    QString status;
    qint64 created;
    qint64 amount;
    int rowid;
};

QStringList modelPage(std::vector<ModelOrder> orders, OrderTab tab, OrderSort sort, int page, qint64 *total)
{
    const auto open = [](const ModelOrder &o) { return o.status != "completed" && o.status != "cancelled"; };
    std::vector<ModelOrder> kept;
    for (const auto &o : orders) {
        const bool in = tab == OrderTab::all || (tab == OrderTab::active && open(o))
            || (tab == OrderTab::ready && o.status == "ready") || (tab == OrderTab::completed && o.status == "completed");
        if (in)
            kept.push_back(o);
    }
    std::map<QString, std::vector<ModelOrder>> buckets;
    std::vector<ModelOrder> rest;
    for (const auto &o : kept) {
        if (open(o))
            buckets[o.customer].push_back(o);
        else
            rest.push_back(o);
    }
    std::vector<std::vector<ModelOrder>> groups;
    for (auto &[customer, list] : buckets) {
        std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
            return std::tie(a.created, a.rowid) < std::tie(b.created, b.rowid);
        });
        if (list.size() == 1)
            rest.push_back(list.front());
        else
            groups.push_back(list);
    }
    std::sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
        return a.back().created != b.back().created ? a.back().created > b.back().created
                                                    : a.front().customer < b.front().customer;
    });
    std::sort(rest.begin(), rest.end(), [sort](const ModelOrder &a, const ModelOrder &b) {
        switch (sort) {
        case OrderSort::dateAsc:
            return std::tie(a.created, a.rowid) < std::tie(b.created, b.rowid);
        case OrderSort::amountDesc:
            return std::tie(a.amount, a.rowid) > std::tie(b.amount, b.rowid);
        case OrderSort::amountAsc:
            return std::tie(a.amount, a.rowid) < std::tie(b.amount, b.rowid);
        case OrderSort::dateDesc:
            break;
        }
        return std::tie(a.created, a.rowid) > std::tie(b.created, b.rowid);
    });
    QStringList merged;
    size_t r = 0, g = 0;
    const auto groupText = [](const std::vector<ModelOrder> &list) {
        QStringList ids;
        for (const auto &o : list)
            ids << o.id;
        return QLatin1Char('[') + ids.join(QLatin1Char(' ')) + QLatin1Char(']');
    };
    while (r < rest.size() || g < groups.size()) {
        if (r < rest.size() && g < groups.size()) {
            if (rest[r].created < groups[g].back().created)
                merged << groupText(groups[g++]);
            else
                merged << rest[r++].id;
        } else if (r < rest.size()) {
            merged << rest[r++].id;
        } else {
            merged << groupText(groups[g++]);
        }
    }
    *total = merged.size();
    const int pages = std::max<int>(1, int((merged.size() + 14) / 15));
    page = std::min(page, pages);
    return merged.mid((page - 1) * 15, 15);
}

TEST_F(OrderListQueryTest, AgreesWithTheListWorkedOutInMemory)
{
    QRandomGenerator random(20250301);
    const char *statuses[] = {"received", "washing", "ready", "completed", "completed", "cancelled", "onHold"};
    std::vector<ModelOrder> model;
    for (int i = 0; i < 120; ++i) {
        const QString id = QStringLiteral("o%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString customer = QStringLiteral("c%1").arg(random.bounded(25));
        const char *status = statuses[random.bounded(7)];
        const int minute = random.bounded(90); // many equal times
        const qint64 amount = 100 * random.bounded(8);
        add(id, customer, status, minute, amount);
        model.push_back({id, customer, QString::fromLatin1(status), t0.addSecs(60 * minute).toSecsSinceEpoch(), amount,
                         i + 1});
    }
    for (OrderTab tab : {OrderTab::all, OrderTab::active, OrderTab::ready, OrderTab::completed}) {
        for (OrderSort sort : {OrderSort::dateDesc, OrderSort::dateAsc, OrderSort::amountDesc, OrderSort::amountAsc}) {
            for (int p : {1, 2, 3, 9}) {
                qint64 total = 0;
                const QStringList expected = modelPage(model, tab, sort, p, &total);
                const OrderListPage got = page(tab, sort, p);
                EXPECT_EQ(shown(got), expected) << "tab " << int(tab) << " sort " << int(sort) << " page " << p;
                EXPECT_EQ(got.entryCount, total);
            }
        }
    }
}

// The search through the trigram index against the walk over every order it
// replaces (the same SQL, run here by hand), for queries short and long, in
// any case, with and without hits, and with the characters that mean
// something to LIKE or to the index's own query syntax. Then the index as
// orders change, and in a file that was stored without it.
TEST_F(OrderListQueryTest, SearchThroughTheIndexAgreesWithTheWalk)
{
    addCustomer("ann", QStringLiteral("Ann NIÑO"), QStringLiteral("0917 555 4242"));
    addCustomer("zed", QStringLiteral("Zed \"Q\" O'Hara"), QStringLiteral("0918_100%"));
    const QStringList numbers{"QV-biz1-20250301-0900", "QV-biz1-20250301-0915", "QV-BIZ1-X%Y_Z", "qv-biz1-\"q\"-1",
                              "QV-biz1-O'HARA", "QV-biz1-ÉCLAIR", "QV-biz1-a*b(c)", "QV-biz1-NEAR OR FAR"};
    const QStringList claims{"AB12CD", "ab12ce", "X%Y_Z9", "Q\"Q\"Q1", "O'H4RA", "ÉÉÉ123", "A*B(C)", "OR AND"};
    for (int i = 0; i < numbers.size(); ++i) {
        seeds.order({.customerId = i % 2 ? QStringLiteral("ann") : QStringLiteral("zed"),
                     .id = QStringLiteral("s%1").arg(i),
                     .branch = branch,
                     .number = numbers[i],
                     .claim = claims[i],
                     .status = QStringLiteral("received"),
                     .createdAt = t0.addSecs(60 * i),
                     .updatedAt = t0,
                     .createdBy = QStringLiteral("u1")});
    }
    const QString walk = QStringLiteral(
        "SELECT id FROM orders WHERE business_id = ?1 AND branch_id = ?2 AND is_deleted = 0 "
        "AND (instr(lower(order_number), ?3) > 0 OR instr(lower(claim_number), ?3) > 0 "
        "OR customer_id IN (SELECT id FROM customers WHERE business_id = ?1 AND is_deleted = 0 "
        "AND (instr(qv_lower(name), ?3) > 0 OR instr(qv_lower(phone), ?3) > 0))) "
        "ORDER BY created_at DESC, rowid DESC LIMIT 100");
    const auto walked = [&](const QString &lowerQuery) {
        QStringList ids;
        for (const auto &row : await(db->customSelect(walk, {biz, branch, lowerQuery})).rows)
            ids << readText(row.at(0));
        return ids;
    };
    const QStringList queries{
        "", "q", "qv", "qv-", "20250301", "0915", "ab12c", "AB12C", "ab12cd", "x%y_z", "%y_", "%", "_", "%%%",
        "\"q\"", "\"", "\"\"\"", "q\"q", "o'h", "'", "o'hara", "éclair", "Éclair", "ééé", "a*b", "(c)", "near or far",
        "or and", "or", "and", "nomatch", "zzzz", "niño", "4242", "0918_", "100%", "zed \"q\"", "ann", "qv-biz1-",
        "NEAR", "4\n2",
    };
    const auto checkAll = [&](const char *when) {
        for (const QString &q : queries)
            EXPECT_EQ(search(q), walked(q)) << when << ": " << q.toStdString();
    };
    checkAll("stored");
    EXPECT_FALSE(search(QStringLiteral("ab12c")).isEmpty());

    // Renumbered, deleted for good, and soft-deleted orders.
    await(db->customSelect(QStringLiteral("UPDATE orders SET order_number = 'QV-biz1-RENAMED', claim_number = 'NEWCLM' "
                                          "WHERE id = 's0'")));
    await(db->customSelect(QStringLiteral("DELETE FROM orders WHERE id = 's1'")));
    await(db->customSelect(QStringLiteral("UPDATE orders SET is_deleted = 1 WHERE id = 's2'")));
    EXPECT_EQ(search(QStringLiteral("renamed")), QStringList{"s0"});
    EXPECT_EQ(search(QStringLiteral("newclm")), QStringList{"s0"});
    EXPECT_EQ(search(QStringLiteral("0900")), QStringList{});
    checkAll("changed");

    // A file stored without the index gets it, filled, at its next opening.
    await(db->close());
    db.reset();
    {
        Connection raw(databasePath());
        raw.exec(QStringLiteral("DROP TRIGGER orders_search_insert; DROP TRIGGER orders_search_delete; "
                                "DROP TRIGGER orders_search_update; DROP TABLE orders_search;"));
    }
    db = std::make_unique<AppDatabase>(openConnection());
    EXPECT_EQ(search(QStringLiteral("renamed")), QStringList{"s0"});
    checkAll("reopened");
}

} // namespace
} // namespace qv::db
