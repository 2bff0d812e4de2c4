/*
 * Prices an order from the form's inputs in whole money units and milligrams. It uses 128-bit
 * intermediates that are clamped back to 64 bits instead of wrapping. Typed weights, money and
 * counts are first read into integers. priceOrder then adds the service charges (per-kg ones
 * priced on the combined weight of all weight lines), the add-ons and a delivery fee, applies
 * discount, adjustment and tax, and settles paid, balance and change. firstFailedCheck validates
 * the same inputs, and buildOrderLines turns them into saved line maps through the same lookup and
 * charge helpers, so their figures agree.
 */
#include "core/orders/pricing.h"

#include "core/utils/amount_checks.h"
#include "core/utils/money_utils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::orders {

namespace {

using Wide = __int128;

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Figures are held in 64 bits; a sum or product beyond that sticks at the edge
// instead of wrapping round.
qint64 clamp64(Wide v)
{
    if (v > Wide(kMax))
        return kMax;
    if (v < Wide(kMin))
        return kMin;
    return qint64(v);
}

// num / den to the nearest whole number, halves away from zero; den > 0.
Wide divRound(Wide num, Wide den)
{
    const bool negative = num < 0;
    const Wide magnitude = negative ? -num : num;
    // Adding half the divisor before truncating rounds the magnitude: 7/2 gives (7+1)/2 = 4, and
    // -7/2 gives -4.
    const Wide q = (magnitude + den / 2) / den;
    return negative ? -q : q;
}

qint64 mulDivRound(qint64 a, qint64 b, qint64 den)
{
    // The product is formed in 128 bits, so two large 64-bit factors cannot overflow before the
    // division. Only the quotient is clamped.
    return clamp64(divRound(Wide(a) * Wide(b), Wide(den)));
}

qint64 addClamped(qint64 a, qint64 b) { return clamp64(Wide(a) + Wide(b)); }

// A stored real number of kilograms in milligrams; not finite counts as 0.
qint64 kgToMg(double kg)
{
    if (!std::isfinite(kg))
        return 0;
    // Rounded to the nearest milligram. Values at or past ±9.2e18 stick at the 64-bit edge, since
    // converting a double beyond qint64's range is undefined.
    const double mg = std::round(kg * double(kMilligramsPerKg));
    if (mg >= 9.2e18)
        return kMax;
    if (mg <= -9.2e18)
        return kMin;
    return qint64(mg);
}

const PricedService *findService(const OrderInputs &inputs, const QString &id)
{
    // A linear search by id where the first match wins. An unknown id gives null, and every caller
    // skips it.
    for (const PricedService &s : inputs.services) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

const PricedAddOn *findAddOn(const OrderInputs &inputs, const QString &id)
{
    for (const PricedAddOn &a : inputs.addOnItems) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

qint64 totalWeightMg(const OrderInputs &inputs)
{
    Wide sum = 0;
    for (const WeightLine &line : inputs.weightLines)
        sum += readWeightMg(line.weight);
    return clamp64(sum);
}

// The per-kilogram charges together: the kilogram total of the saved lines.
qint64 kilogramTotal(const OrderInputs &inputs, qint64 weightMg)
{
    // With no weight there is no per-kg charge, even when a service has a minimum.
    if (weightMg <= 0)
        return 0;
    qint64 sum = 0;
    for (const auto &[id, qty] : inputs.selectedServices.entries()) {
        const PricedService *s = findService(inputs, id);
        if (s && s->isPerKg())
            sum = addClamped(sum, perKgCharge(*s, weightMg));
    }
    return sum;
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The steppers' text: whole kilograms bare, anything else to one decimal.
QString weightText(qint64 mg)
{
    // 3,000,000 mg gives "3". 2,350,000 mg rounds to 24 tenths and gives "2.4". -500,000 mg gives
    // "-0.5".
    if (mg % kMilligramsPerKg == 0)
        return QString::number(mg / kMilligramsPerKg);
    const Wide tenths = divRound(Wide(mg), Wide(kMilligramsPerKg / 10));
    const qint64 magnitude = clamp64(tenths < 0 ? -tenths : tenths);
    return QStringLiteral("%1%2.%3").arg(tenths < 0 ? QStringLiteral("-") : QString()).arg(magnitude / 10).arg(magnitude % 10);
}

} // namespace

PricedService PricedService::from(const db::ShopService &service)
{
    return PricedService{service.id, service.name, service.price, service.pricingType, service.minCharge, service.minWeight};
}

PricedAddOn PricedAddOn::from(const db::InventoryItem &item)
{
    return PricedAddOn{item.id, item.name, item.sellingPrice};
}

bool isCustomAddOnId(const QString &id) { return id.startsWith(QLatin1String("custom-")); }

void ChosenQuantities::set(const QString &id, qint64 quantity)
{
    // Keeps insertion order. An existing id is updated in place, or erased when the quantity drops
    // below 1. A new id is appended only with a quantity of 1 or more, so set never stores a
    // quantity below 1.
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->first == id) {
            if (quantity < 1)
                _entries.erase(it);
            else
                it->second = quantity;
            return;
        }
    }
    if (quantity >= 1)
        _entries.emplace_back(id, quantity);
}

qint64 ChosenQuantities::quantity(const QString &id) const
{
    for (const auto &[key, qty] : _entries) {
        if (key == id)
            return qty;
    }
    // An absent id reads as 0, the same as an id that set removed.
    return 0;
}

double effectiveTaxRate(const std::optional<db::ShopSetting> &settings)
{
    // A missing settings row, or tax switched off, means no tax whatever rate is stored.
    return settings && settings->taxEnabled ? settings->taxRate : 0.0;
}

qint64 readWeightMg(const QString &text)
{
    // Read as a decimal number exactly (sign, digits, point, exponent), so
    // 2.3 is 2,300,000 mg and not a hair below it.
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    // At most one leading sign is read. "-2" gives -2,000,000 mg, which the callers testing for a
    // weight above 0 treat as no weight.
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        negative = s[i++] == QLatin1Char('-');
    // Digits and at most one point are collected. The point is not kept, only the count of digits
    // after it, so "2.30" gives digits "230" with 2 fraction digits.
    QString digits;
    qsizetype fractionDigits = 0;
    bool sawPoint = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            digits += s[i];
            if (sawPoint)
                ++fractionDigits;
        } else if (s[i] == QLatin1Char('.') && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    // A text with no digits, such as "" or ".", reads as 0.
    if (digits.isEmpty())
        return 0;
    qint64 exponent = 0;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            expNegative = s[i++] == QLatin1Char('-');
        const qsizetype expStart = i;
        for (; i < s.size() && isDigit(s[i]); ++i) {
            // Exponent digits are still consumed after a million, but the value stops growing, so
            // it cannot overflow. Such sizes fail the range tests below anyway.
            if (exponent < 1'000'000)
                exponent = exponent * 10 + (s[i].unicode() - '0');
        }
        // An 'e' with no digits after it makes the whole text read as 0.
        if (i == expStart)
            return 0;
        if (expNegative)
            exponent = -exponent;
    }
    // Any trailing character, as in "2kg" or "1.2.3", makes the text read as 0.
    if (i != s.size())
        return 0;

    // digits x 10^shift milligrams.
    const qint64 shift = exponent - fractionDigits + 6;
    // Leading zeros are stripped, keeping a lone "0", so the length test counts only significant
    // digits.
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits.remove(0, 1);
    QString whole = digits;
    int firstDropped = 0;
    // "2.3" has digits "23", one fraction digit and exponent 0. The shift is 5, so the result is
    // 23 followed by five zeros: 2,300,000 mg.
    if (shift >= 0) {
        if (digits != QLatin1String("0")) {
            // A value with more than 19 digits cannot fit in 64 bits, so the text reads as 0
            // before any zeros are appended. A zero value skips this test, so "0e999" is 0.
            if (digits.size() + shift > 19)
                return 0;
            whole += QString(qsizetype(shift), QLatin1Char('0'));
        }
    } else {
        const qint64 drop = -shift;
        // When more digits are dropped than exist, the value is below half a milligram: "4e-8"
        // reads as 0.
        if (drop > digits.size()) {
            whole = QStringLiteral("0");
        } else {
            // The first dropped digit decides rounding, half up. "1.2345678" has shift -1, keeps
            // 1234567 and rounds up to 1,234,568 mg.
            firstDropped = digits[digits.size() - drop].unicode() - '0';
            whole = digits.left(digits.size() - drop);
            if (whole.isEmpty())
                whole = QStringLiteral("0");
        }
    }
    // Digits are accumulated in 128 bits, and anything past qint64's maximum reads as 0 instead of
    // being clamped.
    Wide mg = 0;
    for (const QChar c : whole) {
        mg = mg * 10 + (c.unicode() - '0');
        if (mg > Wide(kMax))
            return 0;
    }
    if (firstDropped >= 5)
        ++mg;
    if (mg > Wide(kMax))
        return 0;
    return negative ? -qint64(mg) : qint64(mg);
}


qint64 readSignedMoney(const QString &text)
{
    bool negative = false;
    // A hyphen or the Unicode minus sign anywhere before the first digit or point makes the amount
    // negative. parse's result is then negated.
    for (const QChar c : text) {
        if (isDigit(c) || c == QLatin1Char('.'))
            break;
        if (c == QLatin1Char('-') || c == QChar(0x2212))
            negative = true;
    }
    const qint64 magnitude = MoneyUtils::parse(text);
    return negative ? -magnitude : magnitude;
}

qint64 readWholeNumber(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return 0;
    qint64 value = 0;
    // Only ASCII digits are accepted, with no sign, separator or point. Anything else, or a value
    // past kMaxQuantity, reads as 0.
    for (const QChar c : s) {
        if (!isDigit(c))
            return 0;
        value = value * 10 + (c.unicode() - '0');
        if (value > kMaxQuantity)
            return 0;
    }
    return value;
}

std::optional<QString> unsignedAmountRefusal(const QString &text)
{
    if (hasMinusSign(text))
        return QStringLiteral("The amount cannot be negative.");
    return std::nullopt;
}

qint64 readUnsignedMoney(const QString &text)
{
    // Any minus sign makes the amount 0, so a negative delivery fee or discount counts for
    // nothing.
    return hasMinusSign(text) ? 0 : MoneyUtils::parse(text);
}

std::optional<WeightMinimum> weightMinimum(qint64 minCharge, double minWeight)
{
    const qint64 weightMg = kgToMg(minWeight);
    // A minimum needs both a positive charge and a positive weight. If either is missing, pricing
    // is plain per kilogram.
    if (minCharge <= 0 || weightMg <= 0)
        return std::nullopt;
    return WeightMinimum{minCharge, weightMg};
}

qint64 perKgCharge(const PricedService &service, qint64 totalWeightMg)
{
    if (totalWeightMg <= 0)
        return 0;
    const std::optional<WeightMinimum> minimum = weightMinimum(service.minCharge, service.minWeight);
    // Plain pricing: 2.3 kg at 3000 is 6900. With a minimum of 15000 for 6 kg, 4 kg costs 15000
    // and 7.5 kg costs 15000 + 1.5 × 3000 = 19500.
    if (!minimum)
        return mulDivRound(service.price, totalWeightMg, kMilligramsPerKg);
    if (totalWeightMg <= minimum->weightMg)
        return minimum->charge;
    return addClamped(minimum->charge, mulDivRound(totalWeightMg - minimum->weightMg, service.price, kMilligramsPerKg));
}

qint64 serviceCharge(const PricedService &service, qint64 quantity, qint64 totalWeightMg)
{
    if (service.isPerKg())
        return perKgCharge(service, totalWeightMg);
    // Per load, per item and fixed all charge price times quantity. Any other pricing type charges
    // 0.
    if (service.pricingType == codes::pricingType::perLoad || service.pricingType == codes::pricingType::perItem
        || service.pricingType == codes::pricingType::fixed)
        return clamp64(Wide(service.price) * Wide(quantity));
    return 0;
}

OrderFigures priceOrder(const OrderInputs &inputs)
{
    OrderFigures f;
    // Every per-kg service is priced on this one combined weight, not on a weight of its own.
    f.totalWeightMg = totalWeightMg(inputs);

    for (const auto &[id, qty] : inputs.selectedServices.entries()) {
        // Selected ids with no matching service add nothing.
        if (const PricedService *s = findService(inputs, id))
            f.servicesTotal = addClamped(f.servicesTotal, serviceCharge(*s, qty, f.totalWeightMg));
    }
    for (const auto &[id, qty] : inputs.selectedAddOns.entries()) {
        if (const PricedAddOn *a = findAddOn(inputs, id))
            f.addOnTotal = clamp64(Wide(f.addOnTotal) + Wide(a->sellingPrice) * Wide(qty));
    }
    // The fee counts only for delivery orders.
    f.deliveryFee = inputs.orderType == codes::orderType::delivery ? readUnsignedMoney(inputs.deliveryFee) : 0;
    f.subtotal = clamp64(Wide(f.servicesTotal) + Wide(f.addOnTotal) + Wide(f.deliveryFee));

    // A discount takes at most the whole subtotal.
    const qint64 typed = readUnsignedMoney(inputs.discount);
    const qint64 discountable = std::max<qint64>(f.subtotal, 0);
    // A percent is typed as money text, so "10" parses to 1000, hundredths of a percent, and gives
    // 10%. At most 10000 (100%) is used, so 10% of 25000 is 2500.
    if (inputs.discountType == codes::discountType::percent)
        f.discountAmount = mulDivRound(std::min<qint64>(typed, 10000), discountable, 10000);
    else
        f.discountAmount = std::min(typed, discountable);

    // The adjustment may be negative and is not capped. The base below floors any result under
    // zero at 0.
    f.manualAdjustment = readSignedMoney(inputs.adjustment);

    // The tax base never goes below 0, so neither does the tax. The rate is
    // taken to a millionth of a percent so the product is exact.
    const Wide base = std::max<Wide>(Wide(f.subtotal) - Wide(f.discountAmount) + Wide(f.manualAdjustment), 0);
    const double rate = inputs.taxRate;
    if (std::isfinite(rate) && rate > 0) {
        // A 12% rate becomes 12,000,000 millionths of a percent. Tax on a base of 10000 is then
        // 10000 × 12,000,000 / 100,000,000 = 1200.
        const qint64 microPercent = rate >= 9.2e12 ? kMax : qint64(std::llround(rate * 1e6));
        f.taxAmount = clamp64(divRound(Wide(clamp64(base)) * Wide(microPercent), Wide(100'000'000)));
    }

    f.total = clamp64(std::max<Wide>(base + Wide(f.taxAmount), 0));
    f.paid = MoneyUtils::parse(inputs.amountReceived);
    // Balance and change are never both positive. Total 5000 with 6000 paid gives change 1000 and
    // balance 0; with 4000 paid, balance 1000 and change 0.
    f.balance = f.paid >= f.total ? 0 : f.total - f.paid;
    f.change = f.paid <= f.total ? 0 : f.paid - f.total;
    return f;
}

std::optional<QString> firstFailedCheck(const OrderInputs &inputs)
{
    // The checks run in the form's order, and only the first failing message is returned.
    if (inputs.selectedServices.isEmpty())
        return QStringLiteral("Please select at least one service.");
    if (inputs.customerName.trimmed().isEmpty())
        return QStringLiteral("Please enter a customer name.");
    if (inputs.orderType == codes::orderType::delivery && inputs.address.trimmed().isEmpty())
        return QStringLiteral("Please enter a delivery address.");
    if (inputs.orderType == codes::orderType::delivery) {
        if (auto refusal = unsignedAmountRefusal(inputs.deliveryFee))
            return refusal;
    }
    bool anyPerKg = false;
    for (const auto &[id, qty] : inputs.selectedServices.entries()) {
        const PricedService *s = findService(inputs, id);
        // Only per-kg services need a weight. Selected ids that match no service are ignored.
        anyPerKg = anyPerKg || (s && s->isPerKg());
    }
    if (anyPerKg && totalWeightMg(inputs) <= 0)
        return QStringLiteral("Please enter a valid weight for kg-based services.");
    // A blank or non-numeric bag count reads as 0 and fails here.
    if (readWholeNumber(inputs.bags) < 1)
        return QStringLiteral("Number of bags must be at least 1.");
    return std::nullopt;
}

OrderLines buildOrderLines(const OrderInputs &inputs)
{
    OrderLines lines;
    const qint64 weightMg = totalWeightMg(inputs);
    // The kilogram total is spread over the weight lines in proportion to their weights, so every
    // line shows the same per-kg price.
    const qint64 kgTotal = kilogramTotal(inputs, weightMg);

    for (const WeightLine &line : inputs.weightLines) {
        const qint64 mg = readWeightMg(line.weight);
        QVariantMap item;
        item.insert(QStringLiteral("weight"), double(mg) / double(kMilligramsPerKg));
        item.insert(QStringLiteral("category"), line.category);
        // Lines of 2 kg and 3 kg with a kilogram total of 15000 show 3000 per kg and subtotals of
        // 6000 and 9000. Each subtotal is rounded on its own.
        item.insert(QStringLiteral("pricePerKg"), weightMg > 0 ? mulDivRound(kgTotal, kMilligramsPerKg, weightMg) : qint64(0));
        item.insert(QStringLiteral("subtotal"), weightMg > 0 && kgTotal > 0 ? mulDivRound(mg, kgTotal, weightMg) : qint64(0));
        lines.items.append(item);
    }

    for (const auto &[id, qty] : inputs.selectedServices.entries()) {
        const PricedService *s = findService(inputs, id);
        if (!s)
            continue;
        QVariantMap line;
        line.insert(QStringLiteral("name"), s->name);
        line.insert(QStringLiteral("price"), s->price);
        line.insert(QStringLiteral("pricingType"), s->pricingType);
        // A per-kg service is saved with quantity 1, because its subtotal already covers the whole
        // weight.
        line.insert(QStringLiteral("quantity"), s->isPerKg() ? qint64(1) : qty);
        line.insert(QStringLiteral("subtotal"), serviceCharge(*s, qty, weightMg));
        lines.services.append(line);
    }

    for (const auto &[id, qty] : inputs.selectedAddOns.entries()) {
        const PricedAddOn *a = findAddOn(inputs, id);
        if (!a)
            continue;
        QVariantMap line;
        line.insert(QStringLiteral("name"), a->name);
        line.insert(QStringLiteral("price"), a->sellingPrice);
        line.insert(QStringLiteral("qty"), qty);
        // Add-ons with a "custom-" id are saved with a null inventory item id. Others keep their
        // own id there.
        line.insert(QStringLiteral("inventoryItemId"), isCustomAddOnId(a->id) ? QVariant() : QVariant(a->id));
        lines.addOns.append(line);
    }
    return lines;
}

QString stepWeightText(const QString &text, int direction)
{
    const qint64 mg = readWeightMg(text);
    // Up adds one kilogram. Down takes one off but not below 0, so "0.5" steps down to "0". Text
    // reading 0 or less, such as "abc", is returned unchanged.
    if (direction > 0)
        return weightText(addClamped(mg, kMilligramsPerKg));
    if (mg <= 0)
        return text;
    return weightText(std::max<qint64>(mg - kMilligramsPerKg, 0));
}

QString stepBagsText(const QString &text, int direction)
{
    bool ok = false;
    // Up from unreadable text starts at 1, and the result stays between 1 and kMaxQuantity. Down
    // never goes below 1, and returns the text unchanged at 1 or when it cannot be read.
    const qint64 bags = text.trimmed().toLongLong(&ok, 10);
    if (direction > 0)
        return QString::number(std::clamp<qint64>(addClamped(ok ? bags : 0, 1), 1, kMaxQuantity));
    const qint64 current = ok ? bags : 1;
    return current > 1 ? QString::number(current - 1) : text;
}

} // namespace qv::orders
