/*
 * Table-driven tests for order pricing and form reading. Each case fills a Form, turns it into
 * OrderInputs against one fixed price list and add-on list, and compares every figure priceOrder
 * returns. Other tests cover the text readers, the minimum-charge rule, the order of validation
 * messages in firstFailedCheck, the line records buildOrderLines produces for saving, the weight
 * and bag steppers, and ChosenQuantities ordering. All money is in centavos: 2500 prints as
 * ₱25.00, so the 15000 minimum of "min7" matches the "Min 7.0kg: ₱150.00" tag.
 */
#include "core/orders/pricing.h"
#include "core/catalogue/service_rules.h"
#include "core/utils/money_utils.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qv::orders;

namespace {

// The price list every case picks from.
const std::vector<PricedService> kServices = {
    {"min7", "Wash & Fold", 2500, "per_kg", 15000, 7.0},
    {"kg30", "Wash Only", 3000, "per_kg", 9999, 0.0},
    {"kg1505", "Dry Clean", 1505, "per_kg", 0, 0.0},
    {"kg1", "Centavo a kilo", 1, "per_kg", 0, 0.0},
    {"kg100", "Peso a kilo", 100, "per_kg", 0, 0.0},
    {"kgmin", "Small min", 1505, "per_kg", 500, 0.1},
    {"load", "Comforter", 12000, "per_load", 0, 0.0},
    {"item", "Barong", 5000, "per_item", 0, 0.0},
    {"f15005", "Odd fixed", 15005, "fixed", 0, 0.0},
    {"f30000", "Package", 30000, "fixed", 0, 0.0},
    {"f95000", "Big package", 95000, "fixed", 0, 0.0},
    {"weird", "Unknown kind", 1000, "per_hour", 0, 0.0},
};

// The second id starts with "custom-", and its saved line is expected to carry a null
// inventoryItemId, while "soap" keeps its id.
const std::vector<PricedAddOn> kAddOns = {
    {"soap", "Detergent", 2500},
    {"custom-1700000000000", "Ironing", 5000},
};

using Picks = std::vector<std::pair<const char *, qint64>>;

// Defaults describe a walk-in for "Ana" with 1 kg, one bag, no fee, no discount, no adjustment and
// nothing received; cases override only what they test.
struct Form {
    Picks services;
    const char *weight = "1";
    Picks addOns = {};
    const char *orderType = "walkin";
    const char *deliveryFee = "";
    const char *discount = "0";
    const char *discountType = "fixed";
    const char *adjustment = "0";
    const char *received = "";
    double taxRate = 0.0;
    const char *bags = "1";
    const char *name = "Ana";
    const char *address = "";
};

// Builds inputs whose price lists are always kServices and kAddOns; picks are set in the order
// listed, which is the order buildOrderLines reports them in.
OrderInputs inputsOf(const Form &f)
{
    OrderInputs in;
    in.services = kServices;
    in.addOnItems = kAddOns;
    for (const auto &[id, qty] : f.services)
        in.selectedServices.set(id, qty);
    for (const auto &[id, qty] : f.addOns)
        in.selectedAddOns.set(id, qty);
    // The form has one weight box, so there is exactly one weight line, always in the
    // "regularClothes" category.
    in.weightLines = {{QString::fromUtf8(f.weight), "regularClothes"}};
    in.orderType = f.orderType;
    in.deliveryFee = QString::fromUtf8(f.deliveryFee);
    in.discount = QString::fromUtf8(f.discount);
    in.discountType = f.discountType;
    in.adjustment = QString::fromUtf8(f.adjustment);
    in.amountReceived = QString::fromUtf8(f.received);
    in.taxRate = f.taxRate;
    in.bags = QString::fromUtf8(f.bags);
    in.customerName = QString::fromUtf8(f.name);
    in.address = QString::fromUtf8(f.address);
    return in;
}

// Fields left out stay 0, so a case like "weight 0 adds nothing" with {} expects every figure to
// be zero.
struct Expected {
    qint64 servicesTotal = 0;
    qint64 addOnTotal = 0;
    qint64 deliveryFee = 0;
    qint64 subtotal = 0;
    qint64 discount = 0;
    qint64 adjustment = 0;
    qint64 tax = 0;
    qint64 total = 0;
    qint64 paid = 0;
    qint64 balance = 0;
    qint64 change = 0;
};

} // namespace

// Worked example for "fixed 5 off 300 at 12 percent tax": 30000 − 500 = 29500, tax 12% of that is
// 3540, total 33040. For "tax rate 0.7": 5000 − 4500 = 500, 0.7% is 3.5 centavos, rounded to 4,
// total 504. For the discount beyond subtotal plus adjustment, 30000 − 25000 − 10000 is below
// zero, so total, tax and balance all stay 0.
TEST(Pricing, FiguresFollowTheForm)
{
    const struct {
        const char *what;
        Form form;
        Expected expected;
    } cases[] = {
        // Per kilogram with a minimum weight and charge.
        {"5 kg under the 7 kg minimum", {.services = {{"min7", 1}}, .weight = "5"},
         {.servicesTotal = 15000, .subtotal = 15000, .total = 15000, .balance = 15000}},
        {"exactly the minimum weight", {.services = {{"min7", 1}}, .weight = "7"},
         {.servicesTotal = 15000, .subtotal = 15000, .total = 15000, .balance = 15000}},
        {"8.5 kg: minimum plus 1.5 kg", {.services = {{"min7", 1}}, .weight = "8.5"},
         {.servicesTotal = 18750, .subtotal = 18750, .total = 18750, .balance = 18750}},
        {"minimum weight 0 ignores the minimum charge", {.services = {{"kg30", 1}}, .weight = "2.35"},
         {.servicesTotal = 7050, .subtotal = 7050, .total = 7050, .balance = 7050}},
        {"quantity of a per-kg service is ignored", {.services = {{"kg30", 4}}, .weight = "2"},
         {.servicesTotal = 6000, .subtotal = 6000, .total = 6000, .balance = 6000}},
        // Exact milligram arithmetic: half centavos round away from zero once.
        {"2.3 kg at 15.05 is 34.615, so 34.62", {.services = {{"kg1505", 1}}, .weight = "2.3"},
         {.servicesTotal = 3462, .subtotal = 3462, .total = 3462, .balance = 3462}},
        {"half a centavo rounds up", {.services = {{"kg1", 1}}, .weight = "0.5"},
         {.servicesTotal = 1, .subtotal = 1, .total = 1, .balance = 1}},
        {"1.005 kg at 1 peso a kilo is 1.005, so 1.01", {.services = {{"kg100", 1}}, .weight = "1.005"},
         {.servicesTotal = 101, .subtotal = 101, .total = 101, .balance = 101}},
        {"weight above a fractional minimum", {.services = {{"kgmin", 1}}, .weight = "2.4"},
         {.servicesTotal = 500 + 3462, .subtotal = 3962, .total = 3962, .balance = 3962}},
        {"two per-kg services both charge the whole weight", {.services = {{"min7", 1}, {"kg30", 1}}, .weight = "8.5"},
         {.servicesTotal = 18750 + 25500, .subtotal = 44250, .total = 44250, .balance = 44250}},
        {"weight 0 adds nothing", {.services = {{"kg30", 1}}, .weight = "0"}, {}},
        {"unreadable weight counts 0", {.services = {{"min7", 1}}, .weight = "abc"}, {}},
        {"not-finite weight counts 0", {.services = {{"min7", 1}}, .weight = "Infinity"}, {}},
        // Other pricing types.
        {"per load times quantity", {.services = {{"load", 3}}},
         {.servicesTotal = 36000, .subtotal = 36000, .total = 36000, .balance = 36000}},
        {"per item, fixed and per kg together", {.services = {{"item", 2}, {"f30000", 1}, {"kg30", 1}}, .weight = "1"},
         {.servicesTotal = 10000 + 30000 + 3000, .subtotal = 43000, .total = 43000, .balance = 43000}},
        {"unknown pricing type charges nothing", {.services = {{"weird", 3}}}, {}},
        // Add-ons and delivery.
        {"stock and custom add-ons", {.services = {{"f30000", 1}}, .addOns = {{"soap", 2}, {"custom-1700000000000", 1}}},
         {.servicesTotal = 30000, .addOnTotal = 10000, .subtotal = 40000, .total = 40000, .balance = 40000}},
        {"delivery fee on a delivery", {.services = {{"f30000", 1}}, .orderType = "delivery", .deliveryFee = "50"},
         {.servicesTotal = 30000, .deliveryFee = 5000, .subtotal = 35000, .total = 35000, .balance = 35000}},
        {"a fee left in the field on a pickup adds nothing", {.services = {{"f30000", 1}}, .orderType = "pickup", .deliveryFee = "50"},
         {.servicesTotal = 30000, .subtotal = 30000, .total = 30000, .balance = 30000}},
        // A minus sign in the fee or the discount is refused, never counted either way.
        {"a fee typed -30 counts nothing", {.services = {{"f30000", 1}}, .orderType = "delivery", .deliveryFee = "-30"},
         {.servicesTotal = 30000, .subtotal = 30000, .total = 30000, .balance = 30000}},
        {"a fee typed with the minus a paste brings", {.services = {{"f30000", 1}}, .orderType = "delivery", .deliveryFee = "\u221230"},
         {.servicesTotal = 30000, .subtotal = 30000, .total = 30000, .balance = 30000}},
        {"a fixed discount typed -20 takes nothing", {.services = {{"f30000", 1}}, .discount = "-20"},
         {.servicesTotal = 30000, .subtotal = 30000, .total = 30000, .balance = 30000}},
        {"a percent discount typed ₱-10 takes nothing", {.services = {{"f30000", 1}}, .discount = "₱-10", .discountType = "percent"},
         {.servicesTotal = 30000, .subtotal = 30000, .total = 30000, .balance = 30000}},
        // Discounts.
        {"10 percent of 150.05 is 15.005, so 15.01", {.services = {{"f15005", 1}}, .discount = "10", .discountType = "percent"},
         {.servicesTotal = 15005, .subtotal = 15005, .discount = 1501, .total = 13504, .balance = 13504}},
        {"fixed 5 off 300 at 12 percent tax", {.services = {{"f30000", 1}}, .discount = "5", .taxRate = 12},
         {.servicesTotal = 30000, .subtotal = 30000, .discount = 500, .tax = 3540, .total = 33040, .balance = 33040}},
        {"fixed discount above the subtotal takes only the subtotal", {.services = {{"f30000", 1}}, .discount = "500", .taxRate = 12},
         {.servicesTotal = 30000, .subtotal = 30000, .discount = 30000}},
        {"percent above 100 takes only the subtotal", {.services = {{"f30000", 1}}, .discount = "150", .discountType = "percent"},
         {.servicesTotal = 30000, .subtotal = 30000, .discount = 30000}},
        {"discount beyond subtotal plus adjustment: no negative tax", {.services = {{"f30000", 1}}, .discount = "250", .adjustment = "-100", .taxRate = 12},
         {.servicesTotal = 30000, .subtotal = 30000, .discount = 25000, .adjustment = -10000}},
        {"percent discount is taken before the adjustment", {.services = {{"f30000", 1}}, .discount = "10", .discountType = "percent", .adjustment = "100"},
         {.servicesTotal = 30000, .subtotal = 30000, .discount = 3000, .adjustment = 10000, .total = 37000, .balance = 37000}},
        // The signed adjustment.
        {"-50 lowers the total", {.services = {{"f30000", 1}}, .adjustment = "-50"},
         {.servicesTotal = 30000, .subtotal = 30000, .adjustment = -5000, .total = 25000, .balance = 25000}},
        {"-50 with tax: tax on the lowered base", {.services = {{"f30000", 1}}, .adjustment = "-50", .taxRate = 12},
         {.servicesTotal = 30000, .subtotal = 30000, .adjustment = -5000, .tax = 3000, .total = 28000, .balance = 28000}},
        {"adjustment as money text", {.services = {{"f30000", 1}}, .adjustment = "₱-1.50"},
         {.servicesTotal = 30000, .subtotal = 30000, .adjustment = -150, .total = 29850, .balance = 29850}},
        {"+50 raises the total", {.services = {{"f30000", 1}}, .adjustment = "+50"},
         {.servicesTotal = 30000, .subtotal = 30000, .adjustment = 5000, .total = 35000, .balance = 35000}},
        {"adjustment below the whole total gives 0", {.services = {{"f30000", 1}}, .adjustment = "-400"},
         {.servicesTotal = 30000, .subtotal = 30000, .adjustment = -40000}},
        {"half a centavo of tax rounds up", {.services = {{"f15005", 1}}, .taxRate = 10},
         {.servicesTotal = 15005, .subtotal = 15005, .tax = 1501, .total = 16506, .balance = 16506}},
        {"tax rate 0.7 on 500 is exactly 3.5", {.services = {{"item", 1}}, .discount = "45", .taxRate = 0.7},
         {.servicesTotal = 5000, .subtotal = 5000, .discount = 4500, .tax = 4, .total = 504, .balance = 504}},
        // Payment.
        {"1,010.00 received on 950.00", {.services = {{"f95000", 1}}, .received = "₱1,010.00"},
         {.servicesTotal = 95000, .subtotal = 95000, .total = 95000, .paid = 101000, .change = 6000}},
        {"partial payment leaves a balance", {.services = {{"f95000", 1}}, .received = "500"},
         {.servicesTotal = 95000, .subtotal = 95000, .total = 95000, .paid = 50000, .balance = 45000}},
        {"exact payment", {.services = {{"f95000", 1}}, .received = "950"},
         {.servicesTotal = 95000, .subtotal = 95000, .total = 95000, .paid = 95000}},
        {"amount that is no number pays nothing", {.services = {{"f95000", 1}}, .received = "1.2.3"},
         {.servicesTotal = 95000, .subtotal = 95000, .total = 95000, .balance = 95000}},
    };
    // Every case checks all eleven figures, so an unexpected non-zero value in a field the case
    // leaves out also fails.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The label is pushed before priceOrder so each failure names the case it came from.
        const OrderFigures f = priceOrder(inputsOf(c.form));
        const Expected &e = c.expected;
        EXPECT_EQ(f.servicesTotal, e.servicesTotal);
        EXPECT_EQ(f.addOnTotal, e.addOnTotal);
        EXPECT_EQ(f.deliveryFee, e.deliveryFee);
        EXPECT_EQ(f.subtotal, e.subtotal);
        EXPECT_EQ(f.discountAmount, e.discount);
        EXPECT_EQ(f.manualAdjustment, e.adjustment);
        EXPECT_EQ(f.taxAmount, e.tax);
        EXPECT_EQ(f.total, e.total);
        EXPECT_EQ(f.paid, e.paid);
        EXPECT_EQ(f.balance, e.balance);
        EXPECT_EQ(f.change, e.change);
    }
}

// A minimum counts only with both its weight and its charge above 0, the
// services whose price-list tag names a weight; any other per-kg service
// charges its price on every kilo. The saved line's price per kilo, which
// the receipt prints, follows the same charge.
TEST(Pricing, AMinimumNeedsBothAWeightAndACharge)
{
    // Each row prices one per-kg service against one weight and also checks the saved line's price
    // per kilo and the tag text the price list shows.
    const struct {
        const char *what;
        qint64 price;
        qint64 minCharge;
        double minWeight;
        const char *weight;
        qint64 charge;
        qint64 pricePerKg;
        const char *tag;
    } cases[] = {
        {"3 kg minimum without a charge, 1 kg", 3500, 0, 3.0, "1", 3500, 3500, ""},
        {"3 kg minimum without a charge, 2 kg", 3500, 0, 3.0, "2", 7000, 3500, ""},
        {"3 kg minimum without a charge, 3 kg", 3500, 0, 3.0, "3", 10500, 3500, ""},
        {"3 kg minimum without a charge, 4 kg", 3500, 0, 3.0, "4", 14000, 3500, ""},
        {"7 kg for 150, under it", 2500, 15000, 7.0, "5", 15000, 3000, "Min 7.0kg: ₱150.00"},
        {"7 kg for 150, at it", 2500, 15000, 7.0, "7", 15000, 2143, "Min 7.0kg: ₱150.00"},
        {"7 kg for 150, 1.5 kg above it", 2500, 15000, 7.0, "8.5", 18750, 2206, "Min 7.0kg: ₱150.00"},
        {"a charge below its kilos' price still covers them", 3500, 5000, 3.0, "3", 5000, 1667, "Min 3.0kg: ₱50.00"},
        {"and the kilos above it cost the price", 3500, 5000, 3.0, "4", 8500, 2125, "Min 3.0kg: ₱50.00"},
        {"a minimum charge without a weight", 3000, 15000, 0.0, "2.35", 7050, 3000, "Min: ₱150.00"},
        {"a minimum weight below a milligram is none", 3000, 15000, 0.0000004, "1", 3000, 3000, "Min: ₱150.00"},
        {"a negative minimum weight", 3000, 15000, -2.0, "1", 3000, 3000, "Min: ₱150.00"},
        {"a negative minimum charge", 3000, -500, 3.0, "1", 3000, 3000, ""},
        {"no weight charges nothing, minimum or not", 2500, 15000, 7.0, "0", 0, 0, "Min 7.0kg: ₱150.00"},
    };
    // Worked numbers: 7 kg for 15000 at 8.5 kg charges 15000 + 1.5 × 2500 = 18750, and 18750 / 8.5
    // = 2205.9 gives pricePerKg 2206. At exactly 7 kg, 15000 / 7 = 2142.9 gives 2143. A 3 kg
    // minimum of 5000 at 4 kg is 5000 + 3500 = 8500, and 8500 / 4 = 2125.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OrderInputs in;
        // Field order matches kServices: id, name, price, pricing type, minimum charge, minimum
        // weight.
        in.services = {{"s", "Wash & Fold", c.price, "per_kg", c.minCharge, c.minWeight}};
        in.selectedServices.set("s", 1);
        in.weightLines = {{QString::fromLatin1(c.weight), "regularClothes"}};
        EXPECT_EQ(priceOrder(in).servicesTotal, c.charge);
        // The single weight line and the single service line must both carry the same charge that
        // priceOrder gives.
        const OrderLines lines = buildOrderLines(in);
        ASSERT_EQ(lines.items.size(), 1);
        EXPECT_EQ(lines.items[0]["pricePerKg"].toLongLong(), c.pricePerKg);
        EXPECT_EQ(lines.items[0]["subtotal"].toLongLong(), c.charge);
        EXPECT_EQ(lines.services[0]["subtotal"].toLongLong(), c.charge);
        // An empty tag goes with every case in which the minimum does not apply, whether the
        // charge is zero or negative.
        EXPECT_EQ(qv::catalogue::minimumTag(c.minCharge, c.minWeight), QString::fromUtf8(c.tag));
    }
}

// Every case must return a number and never throw. The money results keep only digits and a point,
// so "1e400" reads as 1400 pesos and "2.5e-1" as 2.51. The weight reader accepts an exponent and a
// leading minus instead.
TEST(Pricing, TypedTextsAreReadWithoutFailing)
{
    // weightMg is kilograms in milligrams: "8.5" becomes 8,500,000. A half milligram rounds up
    // ("0.0000005" gives 1), and anything just below it gives 0.
    const struct {
        const char *text;
        qint64 weightMg;
        qint64 money;
        qint64 signedMoney;
    } cases[] = {
        {"₱1,010.00", 0, 101000, 101000},
        {"", 0, 0, 0},
        {".", 0, 0, 0},
        {"1.2.3", 0, 0, 0},
        {"1234567890123456789012345", 0, 0, 0},
        {"NaN", 0, 0, 0},
        {"Infinity", 0, 0, 0},
        {"1e400", 0, 140000, 140000},
        {" 2.3 ", 2300000, 230, 230},
        {"8.5", 8500000, 850, 850},
        {".5", 500000, 50, 50},
        {"7.", 7000000, 700, 700},
        {"2.5e-1", 250000, 251, 251},
        {"0.0000005", 1, 0, 0},
        {"0.0000004999", 0, 0, 0},
        {"-50", -50000000, 5000, -5000},
        {"-₱50", 0, 5000, -5000},
        {"₱-1.50", 0, 150, -150},
        {"50-", 0, 5000, 5000},
        {"1 000", 0, 100000, 100000},
    };
    // The same text goes through all three readers. A minus before the peso sign or after it only
    // changes readSignedMoney, while "50-" stays positive everywhere.
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(readWeightMg(text), c.weightMg) << c.text;
        EXPECT_EQ(qv::MoneyUtils::parse(text), c.money) << c.text;
        EXPECT_EQ(readSignedMoney(text), c.signedMoney) << c.text;
    }
}

// A quantity box holds digits only, up to 9,999; whatever else reaches the
// reader (a sign, a point, a separator, more digits) is no quantity.
TEST(Pricing, WholeNumbersAreDigitsUpToTheBoxsLimit)
{
    // Leading zeros and surrounding blanks are allowed. Any sign, point, separator, non-ASCII
    // character or value above 9999 gives 0.
    const struct {
        const char *text;
        qint64 value;
    } cases[] = {
        {"3", 3},       {" 12 ", 12}, {"0012", 12}, {"9999", 9999}, {"10000", 0},
        {"", 0},        {"2.5", 0},   {"-3", 0},    {"+3", 0},      {"1,000", 0},
        {"1 000", 0},   {"12345678901234567890", 0}, {"\u0663", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readWholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Both the ASCII hyphen and the Unicode minus sign (U+2212) are refused, anywhere in the text and
// even alone. A plus sign, an empty field and formatted money pass.
TEST(Pricing, OnlyAMinusSignIsRefusedInTheFeeAndDiscount)
{
    for (const char *text : {"-20", "\u221220", "₱-20", "20-", "-"})
        EXPECT_EQ(unsignedAmountRefusal(QString::fromUtf8(text)).value_or("(none)"), "The amount cannot be negative.") << text;
    for (const char *text : {"", "0", "20", "₱1,020.50", "+20"})
        EXPECT_FALSE(unsignedAmountRefusal(QString::fromUtf8(text)).has_value()) << text;
}

// Tax applies only when settings exist and taxEnabled is set; a stored rate alone gives 0.
TEST(Pricing, TaxOnlyWithSettingsThatSwitchItOn)
{
    EXPECT_EQ(effectiveTaxRate(std::nullopt), 0.0);
    qv::db::ShopSetting settings;
    settings.taxRate = 12.0;
    settings.taxEnabled = false;
    EXPECT_EQ(effectiveTaxRate(settings), 0.0);
    settings.taxEnabled = true;
    EXPECT_EQ(effectiveTaxRate(settings), 12.0);
}

// Order of checks shown by these cases: services, then customer name, then delivery address, then
// a readable non-zero weight when any per-kg service is picked, then bags, then a minus sign in
// the delivery fee. The discount is not checked here.
TEST(Pricing, OnlyTheFirstFailedCheckIsReported)
{
    const struct {
        const char *what;
        Form form;
        const char *message; // nullptr: the order may go on
    } cases[] = {
        {"no service and no name", {.services = {}, .name = ""}, "Please select at least one service."},
        {"blank name", {.services = {{"load", 1}}, .name = "   "}, "Please enter a customer name."},
        {"delivery without address", {.services = {{"load", 1}}, .orderType = "delivery", .address = "  "}, "Please enter a delivery address."},
        {"delivery with address", {.services = {{"load", 1}}, .orderType = "delivery", .address = "12 Rizal St"}, nullptr},
        {"walk-in needs no address", {.services = {{"load", 1}}}, nullptr},
        {"per-kg service at weight 0, bags 0 too", {.services = {{"kg30", 1}}, .weight = "0", .bags = "0"}, "Please enter a valid weight for kg-based services."},
        {"per-kg service at unreadable weight", {.services = {{"load", 1}, {"kg30", 1}}, .weight = "x"}, "Please enter a valid weight for kg-based services."},
        {"weight 0 without a per-kg service", {.services = {{"load", 1}}, .weight = "0"}, nullptr},
        {"bags 0", {.services = {{"load", 1}}, .bags = "0"}, "Number of bags must be at least 1."},
        {"bags empty", {.services = {{"load", 1}}, .bags = ""}, "Number of bags must be at least 1."},
        {"bags not whole", {.services = {{"load", 1}}, .bags = "1.5"}, "Number of bags must be at least 1."},
        {"bags with blanks", {.services = {{"load", 1}}, .bags = " 2 "}, nullptr},
        {"bags signed", {.services = {{"load", 1}}, .bags = "+2"}, "Number of bags must be at least 1."},
        {"delivery fee with a minus", {.services = {{"load", 1}}, .orderType = "delivery", .deliveryFee = "-30", .address = "12 Rizal St"}, "The amount cannot be negative."},
        {"a minus in the fee of a walk-in is not read", {.services = {{"load", 1}}, .deliveryFee = "-30"}, nullptr},
        {"the address is asked first", {.services = {{"load", 1}}, .orderType = "delivery", .deliveryFee = "-30"}, "Please enter a delivery address."},
        {"a minus in the discount is the payment page's", {.services = {{"load", 1}}, .discount = "-20"}, nullptr},
    };
    // A null message means no check may fail; on an unexpected failure the message is printed to
    // show which check fired.
    for (const auto &c : cases) {
        const auto failure = firstFailedCheck(inputsOf(c.form));
        if (c.message)
            EXPECT_EQ(failure.value_or("(none)"), QString::fromUtf8(c.message)) << c.what;
        else
            EXPECT_FALSE(failure.has_value()) << c.what << ": " << failure.value_or("").toStdString();
    }
}

// Worked shares: "min7" at 8.5 kg is 18750 and "kg30" is 25500. Only those per-kg charges (44250)
// go into the weight line, while the per-load 24000 stays on its service line.
TEST(Pricing, LinesForSavingCarryTheKilogramShares)
{
    OrderInputs in = inputsOf({.services = {{"min7", 1}, {"load", 2}, {"kg30", 1}},
                               .weight = "8.5",
                               .addOns = {{"custom-1700000000000", 1}, {"soap", 3}}});
    const OrderLines lines = buildOrderLines(in);

    ASSERT_EQ(lines.items.size(), 1);
    EXPECT_EQ(lines.items[0]["weight"].toDouble(), 8.5);
    EXPECT_EQ(lines.items[0]["category"].toString(), "regularClothes");
    EXPECT_EQ(lines.items[0]["pricePerKg"].toLongLong(), 5206); // 44250 / 8.5 = 5205.88
    EXPECT_EQ(lines.items[0]["subtotal"].toLongLong(), 44250);

    // Services come back in the order picked, each with its own subtotal; per-load is price times
    // quantity, 12000 × 2.
    ASSERT_EQ(lines.services.size(), 3);
    const struct {
        const char *name;
        qint64 price;
        const char *type;
        qint64 quantity;
        qint64 subtotal;
    } services[] = {
        {"Wash & Fold", 2500, "per_kg", 1, 18750},
        {"Comforter", 12000, "per_load", 2, 24000},
        {"Wash Only", 3000, "per_kg", 1, 25500},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines.services[i]["name"].toString(), services[i].name);
        EXPECT_EQ(lines.services[i]["price"].toLongLong(), services[i].price);
        EXPECT_EQ(lines.services[i]["pricingType"].toString(), services[i].type);
        EXPECT_EQ(lines.services[i]["quantity"].toLongLong(), services[i].quantity);
        EXPECT_EQ(lines.services[i]["subtotal"].toLongLong(), services[i].subtotal);
    }

    // Add-ons are also in picked order, so the custom one comes first. Its key must be present
    // with a null value, not left out.
    ASSERT_EQ(lines.addOns.size(), 2);
    EXPECT_EQ(lines.addOns[0]["name"].toString(), "Ironing");
    EXPECT_TRUE(lines.addOns[0].contains("inventoryItemId"));
    EXPECT_TRUE(lines.addOns[0]["inventoryItemId"].isNull());
    EXPECT_EQ(lines.addOns[0]["qty"].toLongLong(), 1);
    EXPECT_EQ(lines.addOns[1]["name"].toString(), "Detergent");
    EXPECT_EQ(lines.addOns[1]["price"].toLongLong(), 2500);
    EXPECT_EQ(lines.addOns[1]["qty"].toLongLong(), 3);
    EXPECT_EQ(lines.addOns[1]["inventoryItemId"].toString(), "soap");
}

// A weight line is always saved, even when no per-kg charge reaches it, with price per kilo and
// subtotal both 0.
TEST(Pricing, WeightLinesWithoutAKilogramCharge)
{
    const struct {
        const char *what;
        Form form;
        double weight;
        qint64 serviceSubtotal;
    } cases[] = {
        {"only a per-load service: the untouched line is still sent", {.services = {{"load", 1}}}, 1.0, 12000},
        {"per-kg service at weight 0", {.services = {{"kg30", 1}}, .weight = "0"}, 0.0, 0},
    };
    // The per-load service still keeps its 12000 subtotal on the service line, so only the weight
    // line is zeroed.
    for (const auto &c : cases) {
        const OrderLines lines = buildOrderLines(inputsOf(c.form));
        ASSERT_EQ(lines.items.size(), 1) << c.what;
        EXPECT_EQ(lines.items[0]["weight"].toDouble(), c.weight) << c.what;
        EXPECT_EQ(lines.items[0]["pricePerKg"].toLongLong(), 0) << c.what;
        EXPECT_EQ(lines.items[0]["subtotal"].toLongLong(), 0) << c.what;
        ASSERT_EQ(lines.services.size(), 1) << c.what;
        EXPECT_EQ(lines.services[0]["subtotal"].toLongLong(), c.serviceSubtotal) << c.what;
    }
}

// Two weight lines are priced on their summed weight first, then the total is split by weight and
// each share is rounded on its own.
TEST(Pricing, SharesOfSeveralWeightLinesAreRoundedEach)
{
    OrderInputs in = inputsOf({.services = {{"kg1505", 1}}});
    in.weightLines = {{"0.1", "shoes"}, {"0.2", "blankets"}};
    // 0.3 kg at 15.05 is 4.515, so 4.52; the shares are 1.5067 and 3.0133.
    EXPECT_EQ(priceOrder(in).servicesTotal, 452);
    const OrderLines lines = buildOrderLines(in);
    // One saved line per weight line, in the given order, each keeping its own category.
    ASSERT_EQ(lines.items.size(), 2);
    // The rounded shares 151 + 301 add back up to the 452 total here.
    EXPECT_EQ(lines.items[0]["subtotal"].toLongLong(), 151);
    EXPECT_EQ(lines.items[1]["subtotal"].toLongLong(), 301);
    EXPECT_EQ(lines.items[0]["pricePerKg"].toLongLong(), 1507); // 452 / 0.3
    EXPECT_EQ(lines.items[1]["category"].toString(), "blankets");
}

// Weights step by 1 kg and stop at 0. Unreadable text steps up to "1", and an empty field stepped
// down stays empty. "1.25" + 1 = 2.25, shown as "2.3" with one decimal.
TEST(Pricing, Steppers)
{
    const struct {
        const char *text;
        int direction;
        const char *expected;
    } weights[] = {
        {"2.5", +1, "3.5"}, {"3", -1, "2"}, {"0.5", -1, "0"}, {"0", -1, "0"},
        {"abc", +1, "1"},   {"", -1, ""},   {"1.25", +1, "2.3"},
    };
    for (const auto &c : weights)
        EXPECT_EQ(stepWeightText(c.text, c.direction), c.expected) << c.text << " " << c.direction;

    const struct {
        const char *text;
        int direction;
        const char *expected;
    } bags[] = {
        {"1", -1, "1"}, {"", +1, "1"}, {"3", -1, "2"}, {"abc", -1, "abc"}, {"2", +1, "3"}, {"9999", +1, "9999"},
    };
    // Bags step by 1 but never go below 1 or above 9999. Unreadable text is left as typed, while
    // an empty field stepped up becomes "1".
    for (const auto &c : bags)
        EXPECT_EQ(stepBagsText(c.text, c.direction), c.expected) << c.text << " " << c.direction;
}

// ChosenQuantities keeps first-insertion order and holds only positive quantities.
TEST(Pricing, ChosenQuantitiesKeepTheOrderChosen)
{
    ChosenQuantities chosen;
    chosen.set("b", 2);
    chosen.set("a", 1);
    // Setting an existing id replaces its quantity but keeps its place, so "b" stays first with 5.
    chosen.set("b", 5);
    // A zero quantity is not stored, so the count stays at 2.
    chosen.set("c", 0);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.entries()[0], std::make_pair(QString("b"), qint64(5)));
    EXPECT_EQ(chosen.entries()[1].first, "a");
    // A negative quantity removes an entry that is already there.
    chosen.set("b", -3);
    EXPECT_FALSE(chosen.contains("b"));
    EXPECT_EQ(chosen.quantity("a"), 1);
    // After removal, setting the id again appends it at the end instead of restoring its old
    // place.
    chosen.set("b", 1);
    EXPECT_EQ(chosen.entries().back().first, "b");
}
