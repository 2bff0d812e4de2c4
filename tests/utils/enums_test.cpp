/*
 * Checks the shared enum helpers against fixed expectations. enumValues must yield each type's
 * values in declaration order, and enumName gives the stored text. enumLabel gives the display
 * wording. Parsing accepts only an exact stored name; on any other text it falls back to a fixed
 * value for that type. Status colours and labels are also checked for known and unknown status
 * text.
 */
#include "core/constants/enums.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(SharedEnums, ValuesKeepTheirOrderNamesAndLabels)
{
    QStringList names;
    // The expected list below pins both the order enumValues yields and each stored name, so
    // reordering or renaming an OrderStatus value fails this check.
    for (auto status : enumValues<OrderStatus>())
        names << enumName(status);
    EXPECT_EQ(names, (QStringList{"received", "sorting", "washing", "drying", "folding", "ready", "completed", "onHold",
                                  "cancelled", "overdue", "outForDelivery", "delivered"}));

    EXPECT_EQ(enumLabel(OrderStatus::ready), "Ready for Pickup");
    EXPECT_EQ(enumLabel(UserRole::owner), "Owner / Admin");
    EXPECT_EQ(enumLabel(UserRole::staff), "Laundry Staff");
    EXPECT_EQ(enumLabel(PaymentMethod::bankTransfer), "Bank Transfer");
    EXPECT_EQ(enumLabel(LaundryCategory::delicateClothing), "Delicate Clothing");
    EXPECT_EQ(enumLabel(ExpenseCategory::salary), "Employee Salary");
    // Unlike enumName, enumToString qualifies the value with its type name and a dot.
    EXPECT_EQ(enumToString(OrderStatus::ready), "OrderStatus.ready");
    EXPECT_EQ(enumValues<ExpenseCategory>().size(), 9);
    EXPECT_EQ(enumValues<LaundryCategory>().size(), 8);
    // Only these three methods are offered for orders, so bankTransfer, which still has a label,
    // is left out.
    EXPECT_EQ(orderPaymentMethods(), (QList<PaymentMethod>{PaymentMethod::cash, PaymentMethod::gcash, PaymentMethod::maya}));
}

TEST(SharedEnums, StoredTextsReadBackByExactNameWithFallbacks)
{
    EXPECT_EQ(parseEnum<OrderStatus>(u"outForDelivery"), OrderStatus::outForDelivery);
    // Matching is exact, so the snake_case spelling is not recognised and falls back to received,
    // the OrderStatus fallback.
    EXPECT_EQ(parseEnum<OrderStatus>(u"out_for_delivery"), OrderStatus::received);
    // Case matters, and UserRole falls back to staff for any unmatched text, the empty string
    // included.
    EXPECT_EQ(parseEnum<UserRole>(u"Owner"), UserRole::staff);
    EXPECT_EQ(parseEnum<UserRole>(u""), UserRole::staff);
    EXPECT_EQ(parseEnum<LaundryCategory>(u"towels"), LaundryCategory::other);
    EXPECT_EQ(parseEnum<ExpenseCategory>(u"fuel"), ExpenseCategory::other);
    EXPECT_EQ(parseEnum<PaymentMethod>(u"gcash"), PaymentMethod::gcash);
    // tryParseEnum reports a miss as nullopt instead of substituting the fallback, so callers can
    // tell unknown text from a real value.
    EXPECT_EQ(tryParseEnum<PaymentMethod>(u"GCash"), std::nullopt);

    // isAdministrator works on stored role text: owner and manager pass, and any other text, a
    // capitalised one included, does not.
    EXPECT_TRUE(isAdministrator(u"owner"));
    EXPECT_TRUE(isAdministrator(u"manager"));
    EXPECT_FALSE(isAdministrator(u"cashier"));
    EXPECT_FALSE(isAdministrator(u"Owner"));
    EXPECT_FALSE(isAdministrator(u""));
}

TEST(SharedEnums, StatusColoursAndUnknownStatusShowsAsReceived)
{
    // QColor::rgba packs alpha into the top byte, so each expected value carries 0xFF for a fully
    // opaque colour.
    EXPECT_EQ(orderStatusColor(OrderStatus::ready).rgba(), 0xFF2ECC71u);
    EXPECT_EQ(orderStatusColor(OrderStatus::overdue).rgba(), 0xFFC0392Bu);
    EXPECT_EQ(orderStatusColor(OrderStatus::delivered).rgba(), 0xFF16A085u);
    // Text that names no status is given the Received label, and the colour check below pins the
    // fallback colour value.
    EXPECT_EQ(orderStatusLabel(u"bogus"), "Received");
    EXPECT_EQ(orderStatusColor(u"bogus").rgba(), 0xFF4A90D9u);
    EXPECT_EQ(laundryCategoryLabel(u"bogus"), "Other");
    EXPECT_EQ(laundryCategoryLabel(u"shoes"), "Shoes");
}
