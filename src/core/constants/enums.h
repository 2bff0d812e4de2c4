#pragma once

// The shared enumerations whose values rows store by name.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <type_traits>

namespace qv {

enum class UserRole { owner, manager, cashier, staff, delivery };

enum class OrderStatus {
    received,
    sorting,
    washing,
    drying,
    folding,
    ready,
    completed,
    onHold,
    cancelled,
    overdue,
    outForDelivery,
    delivered,
};

enum class PaymentMethod { cash, gcash, maya, bankTransfer, other };

// Categories of weighed laundry.
enum class LaundryCategory { regularClothes, bedsheets, blankets, curtains, delicateClothing, shoes, mixedLaundry, other };

enum class ExpenseCategory { electricity, water, rent, salary, supplies, repairs, deliveryFuel, maintenance, other };

template <typename E>
struct EnumEntry {
    E value;
    const char *name;
    const char *label;
};

// Per enumeration: its name, its values in order with stored names and
// labels, and the value a stored text that names no value reads as.
template <typename E>
struct EnumTraits;

template <>
struct EnumTraits<UserRole> {
    static constexpr const char *typeName = "UserRole";
    static constexpr UserRole fallback = UserRole::staff;
    static constexpr std::array<EnumEntry<UserRole>, 5> entries{{
        {UserRole::owner, "owner", "Owner / Admin"},
        {UserRole::manager, "manager", "Manager"},
        {UserRole::cashier, "cashier", "Cashier"},
        {UserRole::staff, "staff", "Laundry Staff"},
        {UserRole::delivery, "delivery", "Delivery Staff"},
    }};
};

template <>
struct EnumTraits<OrderStatus> {
    static constexpr const char *typeName = "OrderStatus";
    static constexpr OrderStatus fallback = OrderStatus::received;
    static constexpr std::array<EnumEntry<OrderStatus>, 12> entries{{
        {OrderStatus::received, "received", "Received"},
        {OrderStatus::sorting, "sorting", "Sorting"},
        {OrderStatus::washing, "washing", "Washing"},
        {OrderStatus::drying, "drying", "Drying"},
        {OrderStatus::folding, "folding", "Folding"},
        {OrderStatus::ready, "ready", "Ready for Pickup"},
        {OrderStatus::completed, "completed", "Completed"},
        {OrderStatus::onHold, "onHold", "On Hold"},
        {OrderStatus::cancelled, "cancelled", "Cancelled"},
        {OrderStatus::overdue, "overdue", "Overdue"},
        {OrderStatus::outForDelivery, "outForDelivery", "Out for Delivery"},
        {OrderStatus::delivered, "delivered", "Delivered"},
    }};
};

template <>
struct EnumTraits<PaymentMethod> {
    static constexpr const char *typeName = "PaymentMethod";
    static constexpr PaymentMethod fallback = PaymentMethod::other;
    static constexpr std::array<EnumEntry<PaymentMethod>, 5> entries{{
        {PaymentMethod::cash, "cash", "Cash"},
        {PaymentMethod::gcash, "gcash", "GCash"},
        {PaymentMethod::maya, "maya", "Maya"},
        {PaymentMethod::bankTransfer, "bankTransfer", "Bank Transfer"},
        {PaymentMethod::other, "other", "Other"},
    }};
};

template <>
struct EnumTraits<LaundryCategory> {
    static constexpr const char *typeName = "LaundryCategory";
    static constexpr LaundryCategory fallback = LaundryCategory::other;
    static constexpr std::array<EnumEntry<LaundryCategory>, 8> entries{{
        {LaundryCategory::regularClothes, "regularClothes", "Regular Clothes"},
        {LaundryCategory::bedsheets, "bedsheets", "Bedsheets"},
        {LaundryCategory::blankets, "blankets", "Blankets"},
        {LaundryCategory::curtains, "curtains", "Curtains"},
        {LaundryCategory::delicateClothing, "delicateClothing", "Delicate Clothing"},
        {LaundryCategory::shoes, "shoes", "Shoes"},
        {LaundryCategory::mixedLaundry, "mixedLaundry", "Mixed Laundry"},
        {LaundryCategory::other, "other", "Other"},
    }};
};

template <>
struct EnumTraits<ExpenseCategory> {
    static constexpr const char *typeName = "ExpenseCategory";
    static constexpr ExpenseCategory fallback = ExpenseCategory::other;
    static constexpr std::array<EnumEntry<ExpenseCategory>, 9> entries{{
        {ExpenseCategory::electricity, "electricity", "Electricity"},
        {ExpenseCategory::water, "water", "Water"},
        {ExpenseCategory::rent, "rent", "Rent"},
        {ExpenseCategory::salary, "salary", "Employee Salary"},
        {ExpenseCategory::supplies, "supplies", "Supplies"},
        {ExpenseCategory::repairs, "repairs", "Repairs"},
        {ExpenseCategory::deliveryFuel, "deliveryFuel", "Delivery Fuel"},
        {ExpenseCategory::maintenance, "maintenance", "Maintenance"},
        {ExpenseCategory::other, "other", "Other"},
    }};
};

template <typename E>
concept SharedEnum = requires { EnumTraits<E>::entries; };

// The values in their fixed order.
template <SharedEnum E>
QList<E> enumValues()
{
    QList<E> values;
    for (const auto &entry : EnumTraits<E>::entries)
        values.append(entry.value);
    return values;
}

template <SharedEnum E>
const EnumEntry<E> &enumEntry(E value)
{
    return EnumTraits<E>::entries[static_cast<std::size_t>(value)];
}

// The stored name, for example "outForDelivery".
template <SharedEnum E>
QString enumName(E value)
{
    return QString::fromLatin1(enumEntry(value).name);
}

// The display label, for example "Out for Delivery".
template <SharedEnum E>
QString enumLabel(E value)
{
    return QString::fromLatin1(enumEntry(value).label);
}

// The value printed as text, for example "OrderStatus.outForDelivery".
template <SharedEnum E>
QString enumToString(E value)
{
    return QString::fromLatin1(EnumTraits<E>::typeName) + QLatin1Char('.') + enumName(value);
}

// The value whose name equals the text exactly (case matters), if any.
template <SharedEnum E>
std::optional<E> tryParseEnum(QStringView text)
{
    for (const auto &entry : EnumTraits<E>::entries) {
        if (text == QLatin1String(entry.name))
            return entry.value;
    }
    return std::nullopt;
}

// As tryParseEnum, falling back to staff, received or other.
template <SharedEnum E>
E parseEnum(QStringView text)
{
    return tryParseEnum<E>(text).value_or(EnumTraits<E>::fallback);
}

// The colour in which every screen shows a status.
QColor orderStatusColor(OrderStatus status);
// Label and colour of a stored status text; unknown texts show as received.
QString orderStatusLabel(QStringView statusText);
QColor orderStatusColor(QStringView statusText);
// Label of a stored category text; unknown texts show "Other".
QString laundryCategoryLabel(QStringView categoryText);

// Administrators are owners and managers.
bool isAdministrator(UserRole role);
// A stored role text; a missing or unknown role counts as staff.
bool isAdministrator(QStringView roleText);

// The methods an order payment may use (cash, GCash, Maya).
QList<PaymentMethod> orderPaymentMethods();

} // namespace qv
