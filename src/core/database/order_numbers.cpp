#include "core/database/order_numbers.h"

#include <QRegularExpression>

#include <algorithm>

namespace qv::db {

// A range over the lower(order_number) index: every text that starts with
// the number and "-" sorts between it followed by "-" and by "." (the next
// character).
SelectOptions ordersNumberedOf(const OrdersTable &t, const QString &number, const QString &businessId,
                               bool withDeleted)
{
    const QString lower = QStringLiteral("lower(%1)").arg(t.orderNumber.ref());
    const Expr numbered = Expr::raw(QStringLiteral("%1 = lower(?) OR (%1 > lower(?) || '-' AND %1 < lower(?) || '.')")
                                        .arg(lower),
                                    {number, number, number});
    // Unary plus: the business's own index would walk every order it has.
    const Expr ofBusiness = Expr::raw(QStringLiteral("+%1 = ?").arg(t.businessId.ref()), {businessId});
    SelectOptions options;
    options.where = withDeleted ? numbered && ofBusiness : numbered && ofBusiness && t.isDeleted.eq(false);
    options.orderBy.push_back(OrderTerm{QStringLiteral("+rowid ASC")});
    return options;
}

namespace {

QString asciiLower(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}

} // namespace

bool isNumberOrSuffixed(const QString &stored, const QString &number)
{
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

QCoro::Task<NumberFamily> numberFamilyOf(AppDatabase &database, QString number, QString businessId)
{
    NumberFamily family;
    family.base = number;
    // The text with a "-" and digits taken off its end may be the number it
    // is a suffixed form of: one of ours by its shape, any other only when
    // an order (deleted or not) holds it.
    static const QRegularExpression suffixed(QStringLiteral("^(.+)-\\d+$"));
    static const QRegularExpression ours(QStringLiteral("-\\d{8}-\\d{6}$"));
    const QRegularExpressionMatch match = suffixed.match(number);
    if (match.hasMatch()) {
        const QString stripped = match.captured(1);
        bool held = ours.match(stripped).hasMatch();
        if (!held) {
            const OrdersTable &t = database.orders();
            SelectOptions exact;
            exact.where = Expr::raw(QStringLiteral("lower(%1) = lower(?) AND +%2 = ?")
                                        .arg(t.orderNumber.ref(), t.businessId.ref()),
                                    {stripped, businessId});
            exact.limit = 1;
            auto reading = database.select<Order>(exact);
            const std::vector<Order> rows = co_await std::move(reading);
            held = !rows.empty();
        }
        if (held)
            family.base = stripped;
    }
    auto reading = database.select<Order>(ordersNumberedOf(database.orders(), family.base, businessId, true));
    std::vector<Order> rows = co_await std::move(reading);
    // A number of our own shape is no suffixed form: "…-20261215-101500"
    // is not "…-20261215" with a suffix.
    std::erase_if(rows, [&](const Order &order) {
        return !isNumberOrSuffixed(order.orderNumber, family.base)
            || (asciiLower(order.orderNumber) != asciiLower(family.base) && ours.match(order.orderNumber).hasMatch());
    });
    family.shared = asciiLower(family.base) != asciiLower(number) || rows.size() > 1;
    for (Order &order : rows) {
        if (!order.isDeleted)
            family.live.push_back(std::move(order));
    }
    co_return family;
}

} // namespace qv::db
