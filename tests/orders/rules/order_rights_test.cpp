// Who may do what with an order, and the status one Update moves it to.
#include "core/orders/order_rules.h"

#include <gtest/gtest.h>

using namespace qv::orders;

namespace {

// U = update, C = complete, N = notify, P = payment, X = cancel.
QString shown(const OrderRights &r)
{
    // Builds a five-character code with one fixed slot per flag, in the order U C N P X, so that a
    // rights value reads as, for example, "UCNP-": every button except cancel.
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
    // The six roles line up by index with each row's expected array, so a new role needs a new
    // column in every row.
    const QStringList roles{"owner", "manager", "cashier", "delivery", "staff", ""};
    struct Row {
        const char *status;
        qint64 balance;
        // one entry per role above
        const char *expected[6];
    };
    // "mystery" is no known status, yet it expects the same codes as onHold, outForDelivery and
    // delivered. A completed or cancelled order offers nothing with a zero balance, and only
    // notify or payment with 500.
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
            // The trace names the role, the status and the balance, so a failure points to one
            // cell of the matrix. The empty role shows as an empty slot.
            SCOPED_TRACE(QStringLiteral("%1 / %2 / %3").arg(roles[i], row.status).arg(row.balance).toStdString());
            // Comparing the whole code at once shows every flag of a failing cell, not just the
            // first wrong one.
            EXPECT_EQ(shown(orderRights(roles[i], QString::fromLatin1(row.status), row.balance)),
                      QString::fromLatin1(row.expected[i]));
        }
    }
}

// These flags are not buttons. completedUnpaid needs completed with any positive balance (1 but
// not 0), isFinal holds for cancelled and not for ready, and manager holds only for the manager
// role.
TEST(OrderRightsTest, FinalAndCompletedUnpaid)
{
    EXPECT_TRUE(orderRights("owner", "completed", 1).completedUnpaid);
    EXPECT_FALSE(orderRights("owner", "completed", 0).completedUnpaid);
    EXPECT_TRUE(orderRights("owner", "cancelled", 0).isFinal);
    EXPECT_FALSE(orderRights("owner", "ready", 0).isFinal);
    EXPECT_TRUE(orderRights("manager", "ready", 0).manager);
    EXPECT_FALSE(orderRights("cashier", "ready", 0).manager);
}

// An empty optional means no next status: a completed order cannot be moved on.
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
        // Statuses outside the wash sequence go back to received, and so does "Washing" with a
        // capital, so the match is case-sensitive.
        EXPECT_EQ(nextOrderStatus(QString::fromLatin1(c.from)), c.to);
    }
}

