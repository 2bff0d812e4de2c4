/*
 * Holds the stock screens' arithmetic and text rules as free functions over InventoryItem rows and
 * typed strings, with no widget state. Stock changes, low-stock tests and stock value work on
 * real-number quantities, with a tolerance for rounding residue. The sort table and sortItems back
 * the list's sort menu, and readAmount and readPrice turn field text into numbers. The photo
 * helpers name product pictures and recognise those names inside a folder.
 */
#include "core/inventory/stock_rules.h"

#include "core/utils/amount_checks.h"
#include "core/utils/money_utils.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qv::inventory {

std::optional<double> adjustedStock(double current, double change)
{
    const double next = current + change;
    // A non-finite sum is refused, and only a change of zero or less is tested against the floor.
    // So a current stock of -3 with a change of +1 gives -2 instead of none.
    if (!std::isfinite(next) || (change <= 0 && next < -kStockTolerance))
        return std::nullopt;
    // Snaps rounding residue: 0.2 minus 0.2 computed through other steps may land near -2.7e-17,
    // which passes the floor test and comes back as exactly 0.0.
    return std::abs(next) <= kStockTolerance ? 0.0 : next;
}

bool isLowStock(const db::InventoryItem &item)
{
    return item.currentQty <= item.minStockLevel;
}

qint64 totalValueOf(const std::vector<db::InventoryItem> &items)
{
    double sum = 0;
    // Summed as doubles, then the fraction is dropped: 2.5 units at a price of 199 is 497.5, which
    // gives 497.
    for (const db::InventoryItem &item : items)
        sum += item.currentQty * double(item.sellingPrice);
    return truncatedCentavos(sum);
}

QString stockText(double quantity)
{
    // Whole values below 1e15 go through qint64 to print with no decimals. The bound keeps that
    // cast in range, so larger values take the two-decimal form.
    if (std::floor(quantity) == quantity && std::abs(quantity) < 1e15)
        return QString::number(qint64(quantity));
    return QString::number(quantity, 'f', 2);
}

QString editorNumberText(double value)
{
    // Written out in full, never in exponent form (100000, not 1e+05), so it reads back as it was stored.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // With 'f' a whole number prints with no point, so ".0" is appended. Infinity and NaN are left
    // as printed.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

bool itemMatchesSearch(const db::InventoryItem &item, const QString &text)
{
    // Both sides are lowercased on every call. An empty text is contained in every name.
    return item.name.toLower().contains(text.toLower());
}

const std::vector<SortEntry> &sortEntries()
{
    static const std::vector<SortEntry> entries{
        {InventorySort::nameAz, "name_az", "Name (A-Z)"},
        {InventorySort::nameZa, "name_za", "Name (Z-A)"},
        {InventorySort::stockLow, "stock_low", "Stock (Low to High)"},
        {InventorySort::stockHigh, "stock_high", "Stock (High to Low)"},
        {InventorySort::priceHigh, "price_high", "Price (High to Low)"},
        {InventorySort::priceLow, "price_low", "Price (Low to High)"},
    };
    return entries;
}

void sortItems(std::vector<db::InventoryItem> &items, InventorySort sort)
{
    using Item = db::InventoryItem;
    // stable_sort keeps the incoming order among items with equal keys, such as two items with the
    // same stock.
    auto by = [&](auto less) { std::stable_sort(items.begin(), items.end(), less); };
    switch (sort) {
    case InventorySort::nameAz:
        by([](const Item &a, const Item &b) { return a.name < b.name; });
        break;
    case InventorySort::nameZa:
        by([](const Item &a, const Item &b) { return b.name < a.name; });
        break;
    case InventorySort::stockLow:
        by([](const Item &a, const Item &b) { return a.currentQty < b.currentQty; });
        break;
    case InventorySort::stockHigh:
        by([](const Item &a, const Item &b) { return b.currentQty < a.currentQty; });
        break;
    case InventorySort::priceHigh:
        by([](const Item &a, const Item &b) { return b.sellingPrice < a.sellingPrice; });
        break;
    case InventorySort::priceLow:
        by([](const Item &a, const Item &b) { return a.sellingPrice < b.sellingPrice; });
        break;
    }
}

std::optional<double> readAmount(const QString &text)
{
    // Accepts an optional plus, digits with an optional point or a leading-point fraction, and an
    // optional exponent. "1e3" and ".5" pass; "-1" and "1,000" do not.
    static const QRegularExpression decimal(QStringLiteral(R"(^[+]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // A text such as "1e999" matches the pattern but does not give a finite value, so one of these
    // tests refuses it.
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

std::optional<qint64> readPrice(const QString &text)
{
    static const QRegularExpression money(QStringLiteral(R"(^(\d+\.?\d*|\.\d+)$)"));
    QString trimmed = text.trimmed();
    // Commas are removed before the check, so "1,250.50" reaches tryParse as "1250.50". No sign or
    // exponent is allowed here.
    trimmed.remove(QLatin1Char(','));
    if (trimmed.isEmpty())
        return qint64(0);
    if (!money.match(trimmed).hasMatch())
        return std::nullopt;
    return MoneyUtils::tryParse(trimmed);
}

} // namespace qv::inventory

namespace qv::inventory {

QString photoFileName(qint64 msecsSinceEpoch)
{
    return QStringLiteral("inventory_%1.jpg").arg(msecsSinceEpoch);
}

bool isOwnPhoto(const QString &path, const QString &folder)
{
    static const QRegularExpression name(QStringLiteral(R"(^inventory_\d+\.jpg$)"));
    // The folder is made absolute and given a trailing slash, so a sibling folder whose name
    // starts the same does not match. `path` itself is compared as given.
    const QString prefix = QDir(folder).absolutePath() + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return false;
    // Only a direct child matches, because the rest must be exactly inventory_<digits>.jpg. A file
    // in a subfolder or with another name fails.
    const QString rest = path.mid(prefix.size());
    return name.match(rest).hasMatch();
}

} // namespace qv::inventory
