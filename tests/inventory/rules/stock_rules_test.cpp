// What the stock screens compute from rows and typed text.
#include "core/inventory/stock_rules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qv;
using namespace qv::inventory;

namespace {

// Builds an item with only its name, quantity, minimum level and price set; other fields keep
// their defaults.
db::InventoryItem itemOf(const QString &name, double qty, double min = 0, qint64 price = 0)
{
    db::InventoryItem item;
    item.name = name;
    item.currentQty = qty;
    item.minStockLevel = min;
    item.sellingPrice = price;
    return item;
}

TEST(StockRules, LowStockIncludesEqualityAndNegatives)
{
    struct Case {
        double qty, min;
        bool low;
    };
    // An item is low when its quantity is at or below the minimum. 5 of 5 is low, 5.01 is not, and
    // a zero minimum still flags 0 and any negative quantity.
    for (const Case &c : std::vector<Case>{{5, 5, true}, {5.01, 5, false}, {0, 0, true}, {0.5, 0, false}, {-1, 0, true}}) {
        SCOPED_TRACE(QStringLiteral("%1 of min %2").arg(c.qty).arg(c.min).toStdString());
        EXPECT_EQ(isLowStock(itemOf("x", c.qty, c.min)), c.low);
    }
}

TEST(StockRules, TotalValueDropsTheFractionOfTheSum)
{
    // The products are 2.5 × 1999 = 4997.5 and 1 × 1 = 1, giving 4998.5, and the fraction is
    // dropped to make 4998.
    EXPECT_EQ(totalValueOf({itemOf("a", 2.5, 0, 1999), itemOf("b", 1, 0, 1)}), 4998) << "4997.5 + 1, truncated";
    // -0.5 × 3 = -1.5 is truncated toward zero, to -1 and not -2.
    EXPECT_EQ(totalValueOf({itemOf("a", -0.5, 0, 3)}), -1) << "toward zero";
    EXPECT_EQ(totalValueOf({}), 0);
    // A product beyond the qint64 range is clamped to its maximum, or to its minimum when
    // negative.
    EXPECT_EQ(totalValueOf({itemOf("a", 1e300, 0, 100)}), std::numeric_limits<qint64>::max()) << "no overflowing cast";
    EXPECT_EQ(totalValueOf({itemOf("a", -1e300, 0, 100)}), std::numeric_limits<qint64>::min());
}

TEST(StockRules, AdjustedStockRefusesBelowZeroAndSnapsRoundingErrorsToZero)
{
    // Removing exactly the stock leaves 0. Removing 0.01 more is refused with nullopt.
    EXPECT_EQ(adjustedStock(4, -4), std::optional<double>(0));
    EXPECT_EQ(adjustedStock(4, -4.01), std::nullopt);
    // In doubles, 0.3 - 0.1 comes out a hair under 0.2, so subtracting 0.2 leaves a tiny negative
    // value. That value is snapped to 0 rather than refused.
    EXPECT_EQ(adjustedStock(0.3 - 0.1, -0.2), std::optional<double>(0));
    // A stock below zero accepts a restock even if the result is still negative, but any deduction
    // from it is refused.
    EXPECT_EQ(adjustedStock(-2, 1), std::optional<double>(-1)) << "a restock mends a stock below zero";
    EXPECT_EQ(adjustedStock(-2, 2), std::optional<double>(0));
    EXPECT_EQ(adjustedStock(-2, -1), std::nullopt) << "a deduction from a stock below zero is refused";
}

TEST(StockRules, NumbersAreShownAsTheScreensWriteThem)
{
    // Whole numbers are written without decimals and others with two (0.125 becomes "0.13"). Large
    // values are written out in full, not in exponent form.
    const std::vector<std::pair<double, const char *>> stock{{5, "5"}, {2.5, "2.50"}, {0, "0"}, {-6, "-6"}, {0.125, "0.13"},
                                                             {1e20, "100000000000000000000.00"}};
    for (const auto &[value, text] : stock)
        EXPECT_EQ(stockText(value), text);
    // Editor text always has at least one decimal: whole numbers end in ".0", and others keep
    // their own digits.
    const std::vector<std::pair<double, const char *>> editor{{5, "5.0"}, {2.5, "2.5"}, {19.99, "19.99"}, {25, "25.0"}, {0, "0.0"},
                                                              {100000, "100000.0"}, {12345678.9, "12345678.9"}};
    for (const auto &[value, text] : editor)
        EXPECT_EQ(editorNumberText(value), text);
    // 1999 / 100.0 is not exactly 19.99 in binary, yet it still shows as "19.99".
    EXPECT_EQ(editorNumberText(1999 / 100.0), "19.99");
}

TEST(StockRules, TypedAmountsAreRefusedWhenNotANumberOrNegative)
{
    // Empty text reads as 0, spaces around the number are ignored, and an exponent or a leading
    // dot is accepted. Negatives, non-numbers, inf and nan are refused.
    const std::vector<std::pair<const char *, std::optional<double>>> amounts{
        {"", 0.0}, {" 2.5 ", 2.5}, {"3", 3.0}, {"1e2", 100.0}, {".5", 0.5},
        {"-3", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
    };
    for (const auto &[text, value] : amounts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readAmount(QString::fromUtf8(text)), value);
    }
    // Prices come back in hundredths: "12.50" is 1250. A comma is taken as grouping, so "1,250" is
    // 1250.00, which is 125000.
    const std::vector<std::pair<const char *, std::optional<qint64>>> prices{
        {"", 0}, {"12.50", 1250}, {"19.99", 1999}, {"1,250", 125000}, {"-5", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto &[text, value] : prices) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readPrice(QString::fromUtf8(text)), value);
    }
}

TEST(StockRules, SearchIgnoresCase)
{
    EXPECT_TRUE(itemMatchesSearch(itemOf("Bar soap", 1), "SOAP"));
    // An empty search matches every item.
    EXPECT_TRUE(itemMatchesSearch(itemOf("Bar soap", 1), ""));
    EXPECT_FALSE(itemMatchesSearch(itemOf("Bar soap", 1), "bleach"));
}

TEST(StockRules, EachSortOrdersTheItemsAsItsEntrySays)
{
    // Names differ in case on purpose. "bleach" sorts after "Wax" in A-Z, so uppercase comes
    // before lowercase. Quantities are 1, 2.5 and 3; prices are 100, 500 and 900.
    const std::vector<db::InventoryItem> items{itemOf("bleach", 3, 0, 500), itemOf("Wax", 1, 0, 900),
                                               itemOf("Soap", 2.5, 0, 100)};
    struct Case {
        InventorySort sort;
        const char *key;
        const char *label;
        std::vector<QString> order;
    };
    const std::vector<Case> cases{
        {InventorySort::nameAz, "name_az", "Name (A-Z)", {"Soap", "Wax", "bleach"}},
        {InventorySort::nameZa, "name_za", "Name (Z-A)", {"bleach", "Wax", "Soap"}},
        {InventorySort::stockLow, "stock_low", "Stock (Low to High)", {"Wax", "Soap", "bleach"}},
        {InventorySort::stockHigh, "stock_high", "Stock (High to Low)", {"bleach", "Soap", "Wax"}},
        {InventorySort::priceHigh, "price_high", "Price (High to Low)", {"Wax", "bleach", "Soap"}},
        {InventorySort::priceLow, "price_low", "Price (Low to High)", {"Soap", "bleach", "Wax"}},
    };
    // Cases are compared with sortEntries by index, so the menu must list the sorts in exactly
    // this order.
    ASSERT_EQ(sortEntries().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.key);
        EXPECT_EQ(sortEntries()[i].sort, c.sort) << "menu order";
        EXPECT_STREQ(sortEntries()[i].key, c.key);
        EXPECT_STREQ(sortEntries()[i].label, c.label);
        // Each case sorts its own copy, so every sort starts from the same input order.
        auto sorted = items;
        sortItems(sorted, c.sort);
        std::vector<QString> names;
        for (const auto &item : sorted)
            names.push_back(item.name);
        EXPECT_EQ(names, c.order);
    }
}

TEST(StockRules, OnlyPhotosThisProgramMadeInTheFolderAreItsOwn)
{
    // The file name is "inventory_" followed by the given number and ".jpg".
    EXPECT_EQ(photoFileName(1700000000123), "inventory_1700000000123.jpg");
    // Only a file with that prefix sitting directly in the given folder counts. Another name,
    // another folder, or a web address does not.
    EXPECT_TRUE(isOwnPhoto("/data/inventory_17.jpg", "/data"));
    EXPECT_FALSE(isOwnPhoto("/data/logo.jpg", "/data"));
    EXPECT_FALSE(isOwnPhoto("/elsewhere/inventory_17.jpg", "/data"));
    EXPECT_FALSE(isOwnPhoto("https://cdn/inventory_17.jpg", "/data"));
}

} // namespace
