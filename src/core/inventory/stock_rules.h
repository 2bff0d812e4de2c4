#pragma once

// What the stock screens compute from rows and typed text, without widgets.

#include "core/database/tables/inventory.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv::inventory {

// Quantities are real numbers: a result this close to zero is a rounding
// error (0.3 - 0.1 - 0.2) and counts as zero.
inline constexpr double kStockTolerance = 1e-9;

inline const QString kDeductTooMuch = QStringLiteral("Cannot deduct more than available quantity.");

// The stock after `change`, or none when a deduction would take it below
// zero; a result within the tolerance of zero is exactly 0. A restock is
// always taken: a stock already below zero (sales counted on two computers)
// is mended by restocking, never locked.
std::optional<double> adjustedStock(double current, double change);

// Low when the stock is at most the minimum level (equal counts).
bool isLowStock(const db::InventoryItem &item);

// The stock's worth in centavos: quantity times selling price summed over
// the items, the fraction dropped (toward zero).
qint64 totalValueOf(const std::vector<db::InventoryItem> &items);

// A stock figure as shown: two decimals when it has a fraction, else none
// (5 -> "5", 2.5 -> "2.50").
QString stockText(double quantity);

// A number as the item sheet starts from it: its shortest decimal text with
// at least one decimal (5 -> "5.0", 19.99 -> "19.99").
QString editorNumberText(double value);

// Whether the list shows `item` for the search text: its name contains the
// text in any case. An empty text matches every item.
bool itemMatchesSearch(const db::InventoryItem &item, const QString &text);

// The list's sorts, in the menu's order.
enum class InventorySort { nameAz, nameZa, stockLow, stockHigh, priceHigh, priceLow };
struct SortEntry {
    InventorySort sort;
    const char *key;
    const char *label;
};
const std::vector<SortEntry> &sortEntries();
// Sorts in place; names compare by character code (capitals first).
void sortItems(std::vector<db::InventoryItem> &items, InventorySort sort);

// A quantity, minimum or price field's text read as a number of 0 or more:
// an empty text is 0; none when it is no number, not finite or negative.
std::optional<double> readAmount(const QString &text);
// A price field's text in centavos, under the same rule.
std::optional<qint64> readPrice(const QString &text);

} // namespace qv::inventory

namespace qv::inventory {

// A product photo's file name: "inventory_" + epoch milliseconds + ".jpg".
QString photoFileName(qint64 msecsSinceEpoch);
// Whether `path` is a photo file this program made in `folder`.
bool isOwnPhoto(const QString &path, const QString &folder);

} // namespace qv::inventory
