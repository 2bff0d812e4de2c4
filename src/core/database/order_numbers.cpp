#include "core/database/order_numbers.h"

#include <algorithm>

namespace qv::db {

// A range over the lower(order_number) index: every text that starts with
// the number and "-" sorts between it followed by "-" and by "." (the next
// character).
SelectOptions ordersNumberedOf(const OrdersTable &t, const QString &number, const QString &businessId)
{
    const QString lower = QStringLiteral("lower(%1)").arg(t.orderNumber.ref());
    const Expr numbered = Expr::raw(QStringLiteral("%1 = lower(?) OR (%1 > lower(?) || '-' AND %1 < lower(?) || '.')")
                                        .arg(lower),
                                    {number, number, number});
    // Unary plus: the business's own index would walk every order it has.
    const Expr ofBusiness = Expr::raw(QStringLiteral("+%1 = ?").arg(t.businessId.ref()), {businessId});
    SelectOptions options;
    options.where = numbered && ofBusiness && t.isDeleted.eq(false);
    options.orderBy.push_back(OrderTerm{QStringLiteral("+rowid ASC")});
    return options;
}

bool isNumberOrSuffixed(const QString &stored, const QString &number)
{
    const auto asciiLower = [](const QString &text) {
        QString folded = text;
        for (QChar &c : folded) {
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + ('a' - 'A'));
        }
        return folded;
    };
    const QString have = asciiLower(stored);
    const QString want = asciiLower(number);
    if (have == want)
        return true;
    if (want.isEmpty() || !have.startsWith(want + QLatin1Char('-')))
        return false;
    const QStringView rest = QStringView(have).mid(want.size() + 1);
    return !rest.isEmpty() && std::all_of(rest.begin(), rest.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

QCoro::Task<std::vector<Order>> ordersHoldingNumber(AppDatabase &database, QString number, QString businessId)
{
    auto read = database.select<Order>(ordersNumberedOf(database.orders(), number, businessId));
    std::vector<Order> rows = co_await std::move(read);
    std::erase_if(rows, [&](const Order &order) { return !isNumberOrSuffixed(order.orderNumber, number); });
    co_return rows;
}

} // namespace qv::db
