// The pure helpers of the order detail page and the payment dialog.
#include "screens/orders/order_detail_cards.h"
#include "screens/orders/delivery_links.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/record_payment_dialog.h"
#include "widgets/modal_overlay.h"

#include <gtest/gtest.h>

using namespace qv::ui;

// Status outranks balance: "ready" with 5000 due still gives the pickup text. Balances are in
// centavos, so 150050 shows as ₱1,500.50 with a thousands comma.
TEST(OrderAnnouncementTest, MessageByStatusAndBalance)
{
    EXPECT_EQ(orderAnnouncementText("Maria", "ready", 5000, "Ab3xQ9"),
              "Hi Maria, your laundry is ready for pickup! (Claim #: Ab3xQ9). Thank you!");
    EXPECT_EQ(orderAnnouncementText("Maria", "washing", 0, "Ab3xQ9"),
              "Hi Maria, your laundry is being processed. (Claim #: Ab3xQ9). Thank you!");
    EXPECT_EQ(orderAnnouncementText("Maria", "received", 150050, "Ab3xQ9"),
              QStringLiteral("Hi Maria, you have a pending balance of ₱1,500.50. (Claim #: Ab3xQ9). Thank you!"));
}

TEST(OrderAnnouncementTest, LinkEncodesTheBodyAsAUriComponent)
{
    // The body is percent-encoded as a URI component: spaces, the comma, ; & = ? # / + and the
    // peso sign are escaped, while ( ) ' ! ~ * _ - . stay as typed.
    const QUrl link = smsLink("09175550101", QStringLiteral("Hi Ana, ₱5.00 (x) it's ok! ~*_-.;&=?#/+"));
    EXPECT_EQ(link.scheme(), "sms");
    EXPECT_EQ(link.toEncoded(),
              "sms:09175550101?body=Hi%20Ana%2C%20%E2%82%B15.00%20(x)%20it's%20ok!%20~*_-.%3B%26%3D%3F%23%2F%2B");
}

// Amounts come out in centavos: commas and the peso sign are dropped, empty text is 0 with no
// problem, and "12.345" pesos is 1234.5 centavos, rounded to 1235. A minus sign anywhere is
// refused as negative, and a second dot as invalid.
TEST(PaymentAmountTest, TypedTextToCentavos)
{
    const struct {
        const char *text;
        std::optional<qint64> amount;
        const char *problem;
    } cases[] = {
        {"", 0, ""},
        {"300", 30000, ""},
        {"1,500", 150000, ""},
        {"₱1,000.00", 100000, ""},
        {"12.345", 1235, ""},
        {"0", 0, ""},
        {"-50", std::nullopt, "The amount cannot be negative."},
        {"50-", std::nullopt, "The amount cannot be negative."},
        {"1.2.3", std::nullopt, "Enter a valid amount"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString why;
        EXPECT_EQ(paymentAmountOf(QString::fromUtf8(c.text), &why), c.amount);
        EXPECT_EQ(why, QString::fromLatin1(c.problem));
    }
}

TEST(PaymentAmountTest, ChangeAndRemaining)
{
    // Change is what is paid beyond the due amount and remaining is what is still owed; each is 0
    // on the other side, and both are 0 on an exact payment.
    EXPECT_EQ(paymentChange(30000, 25000), 5000);
    EXPECT_EQ(paymentRemaining(30000, 25000), 0);
    EXPECT_EQ(paymentChange(10000, 25000), 0);
    EXPECT_EQ(paymentRemaining(10000, 25000), 15000);
    EXPECT_EQ(paymentChange(25000, 25000), 0);
    EXPECT_EQ(paymentRemaining(25000, 25000), 0);
    EXPECT_EQ(quickAmountPesos(), (QList<int>{1, 5, 10, 20, 50, 100, 500, 1000}));
}

TEST(OrderCardsTest, WeightsAndServiceQuantities)
{
    // Weights always show one decimal. Quantities show plural loads for per_load and "Qty:" for
    // per_item; fixed and per_kg show nothing.
    EXPECT_EQ(weightText(3), "3.0");
    EXPECT_EQ(weightText(4), "4.0");
    EXPECT_EQ(weightText(2.5), "2.5");
    EXPECT_EQ(weightText(0.1), "0.1");
    EXPECT_EQ(serviceQuantityText("per_load", 1), "1 Load");
    EXPECT_EQ(serviceQuantityText("per_load", 3), "3 Loads");
    EXPECT_EQ(serviceQuantityText("per_item", 2), "Qty: 2");
    EXPECT_EQ(serviceQuantityText("fixed", 2), "");
    EXPECT_EQ(serviceQuantityText("per_kg", 2), "");
}
