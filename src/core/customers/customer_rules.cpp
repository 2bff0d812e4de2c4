/*
 * Works out what the customer screens show from rows: avatar letters, whether the search matches,
 * totals over an order history, and the payment pill of one order.
 */
#include "core/customers/customer_rules.h"

namespace qv {

QString customerInitials(const QString &name)
{
    // Splitting at single spaces turns a double space into an empty second part, so "Blue  Door"
    // falls back to a single letter.
    const QStringList parts = name.split(QLatin1Char(' '));
    if (parts.size() >= 2 && !parts.at(0).isEmpty() && !parts.at(1).isEmpty())
        return (parts.at(0).left(1) + parts.at(1).left(1)).toUpper();
    return customerInitial(name);
}

QString customerInitial(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

bool customerMatchesSearch(const db::Customer &customer, const QString &text)
{
    if (text.isEmpty())
        return true;
    if (customer.name.toLower().contains(text.toLower()))
        return true;
    // A missing phone becomes an empty string, which contains no non-empty search text.
    return customer.phone.value_or(QString()).contains(text);
}

CustomerFigures customerFiguresOf(const std::vector<db::Order> &history)
{
    CustomerFigures figures;
    figures.orders = qint64(history.size());
    for (const db::Order &order : history) {
        figures.spent += order.amountPaid;
        figures.unpaid += order.balance;
    }
    return figures;
}

PaymentPill paymentPillOf(const db::Order &order)
{
    // A balance of zero or less is shown as paid even when nothing was paid. A positive balance
    // with any amount paid is partial.
    if (order.balance <= 0)
        return PaymentPill::paid;
    return order.amountPaid > 0 ? PaymentPill::partial : PaymentPill::unpaid;
}

} // namespace qv
