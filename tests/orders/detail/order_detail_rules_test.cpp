// The pure rules of the order detail page and the payment dialog.
#include "screens/orders/order_detail_cards.h"
#include "screens/orders/delivery_links.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/record_payment_dialog.h"
#include "widgets/modal_overlay.h"

#include <gtest/gtest.h>

using namespace qv::ui;

namespace {

// U = update, C = complete, N = notify, P = payment, X = cancel.
QString shown(const OrderRights &r)
{
    QString out;
    out += r.showUpdate ? QLatin1Char('U') : QLatin1Char('-');
    out += r.showComplete ? QLatin1Char('C') : QLatin1Char('-');
    out += r.showNotify ? QLatin1Char('N') : QLatin1Char('-');
    out += r.showPayment ? QLatin1Char('P') : QLatin1Char('-');
    out += r.showCancel ? QLatin1Char('X') : QLatin1Char('-');
    return out;
}

} // namespace

// Role x status, with and without a balance. An empty role counts as staff.
TEST(OrderRightsTest, RoleByStatusMatrix)
{
    const QStringList roles{"owner", "manager", "cashier", "delivery", "staff", ""};
    struct Row {
        const char *status;
        qint64 balance;
        // one entry per role above
        const char *expected[6];
    };
    const Row rows[] = {
        {"received", 500, {"UCNPX", "UCNPX", "UCNP-", "UCNP-", "UCNP-", "UCNP-"}},
        {"washing", 0, {"UC--X", "UC--X", "UC---", "UC---", "UC---", "UC---"}},
        {"folding", 500, {"UCNPX", "UCNPX", "UCNP-", "UCNP-", "UCNP-", "UCNP-"}},
        // At ready Update completes; staff may no longer move it.
        {"ready", 0, {"U-N-X", "U-N-X", "U-N--", "U-N--", "--N--", "--N--"}},
        {"ready", 500, {"U-NPX", "U-NPX", "U-NP-", "U-NP-", "--NP-", "--NP-"}},
        {"onHold", 0, {"UC--X", "UC--X", "UC---", "UC---", "-----", "-----"}},
        {"overdue", 500, {"UCNPX", "UCNPX", "UCNP-", "UCNP-", "--NP-", "--NP-"}},
        {"outForDelivery", 0, {"UC--X", "UC--X", "UC---", "UC---", "-----", "-----"}},
        {"delivered", 0, {"UC--X", "UC--X", "UC---", "UC---", "-----", "-----"}},
        {"mystery", 0, {"UC--X", "UC--X", "UC---", "UC---", "-----", "-----"}},
        {"completed", 0, {"-----", "-----", "-----", "-----", "-----", "-----"}},
        {"completed", 500, {"--NP-", "--NP-", "--NP-", "--NP-", "--NP-", "--NP-"}},
        {"cancelled", 500, {"--N--", "--N--", "--N--", "--N--", "--N--", "--N--"}},
        {"cancelled", 0, {"-----", "-----", "-----", "-----", "-----", "-----"}},
    };
    for (const Row &row : rows) {
        for (int i = 0; i < roles.size(); ++i) {
            SCOPED_TRACE(QStringLiteral("%1 / %2 / %3").arg(roles[i], row.status).arg(row.balance).toStdString());
            EXPECT_EQ(shown(orderRights(roles[i], QString::fromLatin1(row.status), row.balance)),
                      QString::fromLatin1(row.expected[i]));
        }
    }
}

TEST(OrderRightsTest, FinalAndCompletedUnpaid)
{
    EXPECT_TRUE(orderRights("owner", "completed", 1).completedUnpaid);
    EXPECT_FALSE(orderRights("owner", "completed", 0).completedUnpaid);
    EXPECT_TRUE(orderRights("owner", "cancelled", 0).isFinal);
    EXPECT_FALSE(orderRights("owner", "ready", 0).isFinal);
    EXPECT_TRUE(orderRights("manager", "ready", 0).manager);
    EXPECT_FALSE(orderRights("cashier", "ready", 0).manager);
}

TEST(OrderStatusStepTest, UpdateMovesOneStep)
{
    const struct {
        const char *from;
        std::optional<QString> to;
    } cases[] = {
        {"received", "sorting"}, {"sorting", "washing"},   {"washing", "drying"},         {"drying", "folding"},
        {"folding", "ready"},    {"ready", "completed"},   {"completed", std::nullopt},   {"onHold", "received"},
        {"overdue", "received"}, {"delivered", "received"}, {"outForDelivery", "received"}, {"Washing", "received"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(nextOrderStatus(QString::fromLatin1(c.from)), c.to);
    }
}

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
    const QUrl link = smsLink("09175550101", QStringLiteral("Hi Ana, ₱5.00 (x) it's ok! ~*_-.;&=?#/+"));
    EXPECT_EQ(link.scheme(), "sms");
    EXPECT_EQ(link.toEncoded(),
              "sms:09175550101?body=Hi%20Ana%2C%20%E2%82%B15.00%20(x)%20it's%20ok!%20~*_-.%3B%26%3D%3F%23%2F%2B");
}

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
