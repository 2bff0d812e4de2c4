// The pure rules of the order domain: amounts, texts, codes and lines.
#include "core/database/order_writes.h"
#include "core/utils/random_source.h"
#include "providers/auth_provider.h"
#include "providers/order_provider.h"
#include "providers/payment_provider.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace qv;

// firstPayment(paid, total) yields the amount recorded (capped at the total), the remaining
// balance and a status. For example, 25000 paid against 20000 records 20000 with balance 0.
TEST(OrderRules, FirstPaymentAndStatus)
{
    const struct {
        const char *what;
        qint64 paidAmount, total;
        db::FirstPayment expected;
    } cases[] = {
        {"paid above the total records the total", 25000, 20000, {20000, 0, "paid"}},
        {"paid exactly", 20000, 20000, {20000, 0, "paid"}},
        {"total 0, nothing paid", 0, 0, {0, 0, "paid"}},
        {"nothing paid", 0, 20000, {0, 20000, "unpaid"}},
        {"one centavo", 1, 20000, {1, 19999, "partial"}},
        {"part paid", 5000, 20000, {5000, 15000, "partial"}},
    };
    for (const auto &c : cases) {
        // Labels any failure with the case's description.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(db::firstPayment(c.paidAmount, c.total), c.expected);
    }
}

// The status comes from the total and the sum paid: "paid" once the sum reaches the total (so a
// total of 0 is always paid), "unpaid" at 0, otherwise "partial".
TEST(OrderRules, PaymentStatusAfterPayments)
{
    const struct {
        qint64 total, paid;
        const char *expected;
    } cases[] = {
        {1000, 0, "unpaid"}, {1000, 999, "partial"}, {1000, 1000, "paid"}, {1000, 1200, "paid"}, {0, 0, "paid"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::paymentStatusFor(c.total, c.paid), QString::fromLatin1(c.expected)) << c.total << " " << c.paid;
}

// Centavos become pesos with two decimals: 150050 gives "1500.50" and 5 gives "0.05".
TEST(OrderRules, PesosText)
{
    const struct {
        qint64 centavos;
        const char *expected;
    } cases[] = {{150050, "1500.50"}, {5, "0.05"}, {100, "1.00"}, {123456789, "1234567.89"}, {0, "0.00"}};
    for (const auto &c : cases)
        EXPECT_EQ(db::pesosText(c.centavos), QString::fromLatin1(c.expected));
}

// The order number is "QV-", the code, then the local date and time. The UTC copy of the same
// instant gives the same text, so the time is converted to local time before formatting.
TEST(OrderRules, OrderNumberIsLocalDateAndTime)
{
    const QDateTime at(QDate(2026, 1, 5), QTime(7, 4, 9));
    EXPECT_EQ(db::orderNumberAt(QStringLiteral("abcd"), at), QStringLiteral("QV-abcd-20260105-070409"));
    EXPECT_EQ(db::orderNumberAt(QStringLiteral("abcd"), at.toUTC()), QStringLiteral("QV-abcd-20260105-070409"));
}

TEST(ClaimCodes, AlphabetAndDraws)
{
    const QString &alphabet = ClaimCodes::alphabet();
    ASSERT_EQ(alphabet.size(), 62);
    // Building a set from the alphabet checks that its 62 characters are all different.
    EXPECT_EQ(QSet<QChar>(alphabet.begin(), alphabet.end()).size(), 62);
    for (const QChar c : alphabet)
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << QString(c).toStdString();

    // Each character is the alphabet's character at the drawn index.
    int next = 0;
    // Each draw requests an index below 62. The i-th draw returns (i*9) % 62, so the eight indexes
    // are 0, 9, 18, 27, 36, 45, 54 and 63 % 62 = 1.
    RandomSource::setSource([&](int bound) {
        EXPECT_EQ(bound, 62);
        return (next++ * 9) % bound;
    });
    QString expected;
    for (int i = 0; i < 8; ++i)
        expected += alphabet.at((i * 9) % 62);
    EXPECT_EQ(ClaimCodes::draw(), expected);
    // A source that returns the bound itself, 62, gives an index past the end, and draw throws
    // std::out_of_range.
    RandomSource::setSource([](int bound) { return bound; });
    EXPECT_THROW(ClaimCodes::draw(), std::out_of_range);
    // An empty source restores the default generator.
    RandomSource::setSource({});

    // The default generator reaches both ends of the alphabet and only it.
    QSet<QChar> seen;
    // 2000 codes of 8 characters give 16000 draws, enough to expect every one of the 62
    // characters.
    for (int i = 0; i < 2000; ++i) {
        const QString code = ClaimCodes::draw();
        ASSERT_EQ(code.size(), 8);
        for (const QChar c : code) {
            ASSERT_TRUE(alphabet.contains(c));
            seen.insert(c);
        }
    }
    EXPECT_EQ(seen.size(), 62);
}

TEST(OrderLines, MapsToLines)
{
    const QList<QVariantMap> items{
        {{"category", "bedsheets"}, {"weight", 2.25}, {"pricePerKg", 5000}, {"subtotal", 11250}},
        {{"category", "other"}, {"weight", 0}, {"pricePerKg", 0}, {"subtotal", 0}},
    };
    EXPECT_EQ(itemLinesFrom(items),
              (std::vector<db::ItemLine>{{"bedsheets", 2.25, 5000, 11250}, {"other", 0.0, 0, 0}}));

    const QList<QVariantMap> services{
        {{"name", "Dry Clean"}, {"price", 15000}, {"pricingType", "per_item"}, {"quantity", 3}, {"subtotal", 45000}},
    };
    EXPECT_EQ(serviceLinesFrom(services), (std::vector<db::ServiceLine>{{"Dry Clean", 15000, "per_item", 3, 45000}}));

    // A missing key, a null QVariant and a QVariant holding nullptr all become std::nullopt below,
    // and a qty of 0 is kept as 0.
    const QList<QVariantMap> addOns{
        {{"name", "Softener"}, {"price", 1500}, {"qty", 2}, {"inventoryItemId", "inv-1"}},
        {{"name", "Hanger"}, {"price", 500}, {"qty", 1}, {"inventoryItemId", QVariant()}},
        {{"name", "Bag"}, {"price", 300}, {"qty", 1}, {"inventoryItemId", QVariant::fromValue(nullptr)}},
        {{"name", "Custom"}, {"price", 1000}, {"qty", 0}},
    };
    EXPECT_EQ(addOnLinesFrom(addOns), (std::vector<db::AddOnLine>{{"Softener", 1500, 2, QStringLiteral("inv-1")},
                                                                  {"Hanger", 500, 1, std::nullopt},
                                                                  {"Bag", 300, 1, std::nullopt},
                                                                  {"Custom", 1000, 0, std::nullopt}}));
}

// recorderIdOf prefers the backend user's id, falls back to the local user id, and gives an empty
// string when signed out.
TEST(PaymentRecorder, BackendUserThenLocalUser)
{
    backend::User account;
    account.id = QStringLiteral("cloud-7");
    AuthState cloud = AuthState::loggedOut();
    cloud.currentUser = account;
    cloud.localUserId = QStringLiteral("local-3");
    AuthState local = AuthState::loggedOut();
    local.localUserId = QStringLiteral("local-3");

    EXPECT_EQ(recorderIdOf(cloud), QStringLiteral("cloud-7"));
    EXPECT_EQ(recorderIdOf(local), QStringLiteral("local-3"));
    EXPECT_EQ(recorderIdOf(AuthState::loggedOut()), QString());
}
