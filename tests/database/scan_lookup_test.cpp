// The scan lookup: cleaning, customer names before codes, letter case, the
// current order of a customer, other branches, and that the code lookup
// goes through the indexes.
#include "db_fixture.h"

using namespace qv;
using namespace qv::db;
using qv::test::await;

namespace {

class ScanLookupTest : public test::DbTest {
protected:
    QString addCustomer(const QString &name, const QString &business = QStringLiteral("biz"), bool deleted = false)
    {
        return seeds.customer({.name = name, .deleted = deleted, .business = business});
    }

    struct Row {
        QString id;
        QString claim;
        QString customer = QStringLiteral("c0");
        QString status = QStringLiteral("received");
        int day = 1;
        QString branch = QStringLiteral("br1");
        QString business = QStringLiteral("biz");
        bool deleted = false;
    };
    QString addOrder(const Row &r)
    {
        return seeds.order({.customerId = r.customer,
                            .id = r.id,
                            .branch = r.branch,
                            .number = QStringLiteral("QV-") + r.id,
                            .claim = r.claim.isEmpty() ? QStringLiteral("CL") + r.id : r.claim,
                            .status = r.status,
                            .total = 0,
                            .createdAt = QDateTime(QDate(2026, 3, r.day), QTime(9, 0)),
                            .createdBy = QStringLiteral("u1"),
                            .deleted = r.deleted,
                            .business = r.business});
    }

    // What the lookup finds for a raw scanned text: "order id", "customer name"
    // with an order id or "-", or "".
    QString lookUp(const QString &raw, const QString &business = QStringLiteral("biz"))
    {
        const ScanLookup found = await(db->lookupScannedCode(cleanScannedText(raw), business));
        if (found.customer)
            return found.customer->name + QLatin1Char(':') + (found.order ? found.order->id : QStringLiteral("-"));
        return found.order ? found.order->id : QString();
    }
};

} // namespace

TEST(ScanText, CleaningStripsNulCrLfAndTrims)
{
    const struct {
        QString raw;
        QString clean;
    } cases[] = {
        {QStringLiteral("AB12CD34\n"), QStringLiteral("AB12CD34")},
        {QStringLiteral("AB12CD34") + QChar(0), QStringLiteral("AB12CD34")},
        {QStringLiteral("  AB\r\n12\t "), QStringLiteral("AB12")},
        {QStringLiteral("Maria\nSantos"), QStringLiteral("MariaSantos")},
        {QStringLiteral("\n\r") + QChar(0), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanScannedText(c.raw), c.clean) << c.raw.toStdString();
}

// Seven orders, each testing one rule: o1's mixed-case claim is found by any case; o2 sits on
// branch "br2" and is still found; o3 is deleted and o4 belongs to "biz2", so neither is found;
// "Case-ID" is found only when its id is typed in that exact case.
TEST_F(ScanLookupTest, CodesIgnoreCaseIdsDoNotAndAnyBranchCounts)
{
    addOrder({.id = "o1", .claim = "Ab12Cd34"});
    // The branch is "br2", not the default "br1", so the branch an order was taken at does not
    // limit the lookup.
    addOrder({.id = "o2", .claim = "XY99ZZ00", .branch = "br2"});
    addOrder({.id = "o3", .claim = "DEL00000", .deleted = true});
    addOrder({.id = "o4", .claim = "OTHER000", .business = "biz2"});
    // The number becomes "QV-Case-ID". "case-id" matches neither that number nor the claim
    // "KEEP0000", so the id itself is compared with its letter case kept.
    addOrder({.id = "Case-ID", .claim = "KEEP0000"});
    // Claim codes that differ only in letter case: the first stored wins.
    addOrder({.id = "o6", .claim = "twin0000"});
    addOrder({.id = "o7", .claim = "TWIN0000"});

    // Appending this NUL to a scan checks that cleaning removes it before any comparison is made.
    const QString nul(QChar(0));
    // "qv-O1" finds o1 through its number "QV-o1", ignoring case. "%" and "_B12CD34" must find
    // nothing: "_B12CD34" differs from o1's claim only in its first character, so such characters
    // are compared as themselves.
    const struct {
        QString scanned;
        const char *found;
    } cases[] = {
        {"Ab12Cd34", "o1"},   {"ab12cd34\n", "o1"},   {"AB12CD34" + nul, "o1"}, {"xy99zz00", "o2"},
        {"qv-O1", "o1"},      {"Case-ID", "Case-ID"}, {"case-id", ""},          {"DEL00000", ""},
        {"OTHER000", ""},     {"twin0000", "o6"},     {"TWIN0000", "o6"},       {"nothing", ""},
        {"%", ""},            {"_B12CD34", ""},
    };
    // Each case prints its scanned text on failure, so the failing row is identifiable.
    for (const auto &c : cases)
        EXPECT_EQ(lookUp(c.scanned), QString::fromLatin1(c.found)) << c.scanned.toStdString();
}

// The expected results show that a name match is tried before codes. Among a customer's orders
// that are neither completed nor deleted, the latest created wins. With none open, the latest
// remaining order is returned even if it is cancelled.
TEST_F(ScanLookupTest, ACustomerNameOpensTheCurrentOrderAndWinsOverACode)
{
    // Ana's open orders are a-old-open (day 2, washing) and a-open (day 3, ready, on br2). The
    // completed and deleted orders dated later are passed over, so the lookup returns a-open.
    const QString ana = addCustomer(QStringLiteral("Ana Cruz"));
    addOrder({.id = "a-old-open", .customer = ana, .status = "washing", .day = 2});
    addOrder({.id = "a-open", .customer = ana, .status = "ready", .day = 3, .branch = "br2"});
    addOrder({.id = "a-done", .customer = ana, .status = "completed", .day = 9});
    addOrder({.id = "a-gone", .customer = ana, .status = "received", .day = 10, .deleted = true});

    // The stored name has leading spaces and a trailing NUL, yet the scan "BEN REYES" finds it.
    // The returned name keeps those characters exactly as stored.
    const QString ben = addCustomer(QStringLiteral("  Ben Reyes") + QChar(0));
    // Ben's only orders are completed (day 4) and cancelled (day 6). The later one, b-2, is
    // returned.
    addOrder({.id = "b-1", .customer = ben, .status = "completed", .day = 4});
    addOrder({.id = "b-2", .customer = ben, .status = "cancelled", .day = 6});

    // A customer with no orders still matches and renders as "Nobody Yet:-". The deleted customer
    // and the one in "biz2" are never found.
    addCustomer(QStringLiteral("Nobody Yet"));
    addCustomer(QStringLiteral("Deleted Person"), QStringLiteral("biz"), true);
    addCustomer(QStringLiteral("Elsewhere"), QStringLiteral("biz2"));
    // A customer named like a claim code beats the order with that code.
    const QString coded = addCustomer(QStringLiteral("ZZ11YY22"));
    // c-1 carries the claim that equals the coded customer's name, but belongs to the default
    // customer "c0". c-2 is that customer's own order.
    addOrder({.id = "c-1", .claim = "zz11yy22"});
    addOrder({.id = "c-2", .customer = coded, .status = "received", .day = 5});
    // Same name in other letter case, stored later: the first one is matched.
    addCustomer(QStringLiteral("ANA CRUZ"));

    EXPECT_EQ(lookUp(QStringLiteral("ana cruz\n")), "Ana Cruz:a-open");
    EXPECT_EQ(lookUp(QStringLiteral("BEN REYES")), "  Ben Reyes" + QString(QChar(0)) + ":b-2");
    EXPECT_EQ(lookUp(QStringLiteral("Nobody Yet")), "Nobody Yet:-");
    EXPECT_EQ(lookUp(QStringLiteral("Deleted Person")), "");
    EXPECT_EQ(lookUp(QStringLiteral("Elsewhere")), "");
    // The scan matches both c-1's claim and the customer name. The customer wins and opens its own
    // order c-2, not c-1.
    EXPECT_EQ(lookUp(QStringLiteral("zz11yy22")), "ZZ11YY22:c-2");
    // Before "ÉLISE" exists nothing matches. Afterwards "élise" finds it, so case folding also
    // covers non-ASCII letters.
    EXPECT_EQ(lookUp(QStringLiteral("Élise")), "");
    addCustomer(QStringLiteral("ÉLISE"));
    EXPECT_EQ(lookUp(QStringLiteral("élise")), QString::fromUtf8("ÉLISE:-"));
    // Blank text cleans to an empty string and matches nobody, even with customers whose names
    // might otherwise match.
    EXPECT_EQ(lookUp(QStringLiteral("   ")), "");
}

// The test reads SQLite's EXPLAIN QUERY PLAN for the code lookup's select and checks two things.
// Both lower-case expression indexes must be used, and the orders table must never be read in
// full.
TEST_F(ScanLookupTest, TheCodeLookupUsesTheIndexes)
{
    addOrder({.id = "o1"});
    // Builds the select from orderByCodeOf for the code "x" in business "biz", with the columns of
    // Order::shape().
    const Statement select = selectStatement(Order::shape(), orderByCodeOf(db->orders(), "x", "biz"));
    const auto plan = sql("EXPLAIN QUERY PLAN " + select.sql, select.params);
    QStringList steps;
    // The last column of each plan row holds the step's detail text, for example a "SEARCH ...
    // USING INDEX" line.
    for (const auto &row : plan.rows)
        steps << readText(row.back());
    const QString text = steps.join(QStringLiteral(" | "));
    EXPECT_TRUE(text.contains("idx_orders_claim_number_lower")) << text.toStdString();
    EXPECT_TRUE(text.contains("idx_orders_order_number_lower")) << text.toStdString();
    // A "SCAN orders" step would mean every order row is read for each scan.
    EXPECT_FALSE(text.contains("SCAN orders")) << text.toStdString();
}
