/*
 * Gives order statuses their display colours and labels, and reads stored texts through parseEnum,
 * so that unknown texts fall back to the enumeration's default value. It also defines who counts
 * as an administrator and which payment methods an order payment offers.
 */
#include "core/constants/enums.h"

namespace qv {

QColor orderStatusColor(OrderStatus status)
{
    // Every enumerator returns inside the switch. The call after it runs only for a value outside
    // the enumeration, which then shows in the received colour.
    switch (status) {
    case OrderStatus::received:
        return QColor::fromRgba(0xFF4A90D9);
    case OrderStatus::sorting:
        return QColor::fromRgba(0xFF9B59B6);
    case OrderStatus::washing:
        return QColor::fromRgba(0xFF3498DB);
    case OrderStatus::drying:
        return QColor::fromRgba(0xFFF39C12);
    case OrderStatus::folding:
        return QColor::fromRgba(0xFF1ABC9C);
    case OrderStatus::ready:
        return QColor::fromRgba(0xFF2ECC71);
    case OrderStatus::completed:
        return QColor::fromRgba(0xFF27AE60);
    case OrderStatus::onHold:
        return QColor::fromRgba(0xFFE74C3C);
    case OrderStatus::cancelled:
        return QColor::fromRgba(0xFF95A5A6);
    case OrderStatus::overdue:
        return QColor::fromRgba(0xFFC0392B);
    case OrderStatus::outForDelivery:
        return QColor::fromRgba(0xFF2980B9);
    case OrderStatus::delivered:
        return QColor::fromRgba(0xFF16A085);
    }
    return orderStatusColor(OrderStatus::received);
}

QString orderStatusLabel(QStringView statusText)
{
    // A misspelled or unknown status text parses to received and is labelled "Received".
    return enumLabel(parseEnum<OrderStatus>(statusText));
}

QColor orderStatusColor(QStringView statusText)
{
    return orderStatusColor(parseEnum<OrderStatus>(statusText));
}

QString laundryCategoryLabel(QStringView categoryText)
{
    return enumLabel(parseEnum<LaundryCategory>(categoryText));
}

bool isAdministrator(UserRole role)
{
    return role == UserRole::owner || role == UserRole::manager;
}

bool isAdministrator(QStringView roleText)
{
    // An unknown role text parses to staff, which is no administrator.
    return isAdministrator(parseEnum<UserRole>(roleText));
}

QList<PaymentMethod> orderPaymentMethods()
{
    // Bank transfer and other are left out of the methods an order payment offers.
    return {PaymentMethod::cash, PaymentMethod::gcash, PaymentMethod::maya};
}

} // namespace qv
