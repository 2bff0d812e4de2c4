/*
 * Price-list helpers over service rows, each standing alone with no shared state. They filter and
 * sort by name, cut pages, compute summary figures, build the minimum-charge tag, and read typed
 * peso amounts and convert them to centavos. pageOf takes only a count, such as the size of a
 * filtered list, and gives the range of positions to show from it.
 */
#include "core/catalogue/service_rules.h"

#include "core/constants/codes.h"
#include "core/orders/pricing.h"
#include "core/utils/money_utils.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace qv::catalogue {

namespace {

// Larger amounts lose whole centavos in a double.
constexpr double largestPesos = 9.0e13;

} // namespace

std::vector<db::ShopService> filterServices(const std::vector<db::ShopService> &services, const QString &search,
                                            const std::optional<QString> &type)
{
    // Lower-casing both the needle and each name makes the match ignore case; an empty needle
    // keeps every service.
    const QString needle = search.toLower();
    // Each kept service is paired with its lower-cased name, so the sort never lowers a name
    // again; rows are held by pointer and copied only into the final list.
    std::vector<std::pair<QString, const db::ShopService *>> kept;
    for (const db::ShopService &service : services) {
        const QString name = service.name.toLower();
        if (!needle.isEmpty() && !name.contains(needle))
            continue;
        if (type && service.pricingType != *type)
            continue;
        kept.emplace_back(name, &service);
    }
    // stable_sort keeps services with equal lower-cased names in their input order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<db::ShopService> out;
    out.reserve(kept.size());
    for (const auto &[name, service] : kept)
        out.push_back(*service);
    return out;
}

ServicePage pageOf(int count, int requestedPage, int pageSize)
{
    ServicePage page;
    // Ceiling division: 31 services at 15 per page give (31 + 14) / 15 = 3 pages, and zero
    // services still give one page.
    page.pageCount = std::max(1, (count + pageSize - 1) / pageSize);
    page.page = std::clamp(requestedPage, 1, page.pageCount);
    // Asking for page 5 of 3 clamps to page 3, giving first = 30 and end = min(31, 45) = 31.
    page.first = std::min(count, (page.page - 1) * pageSize);
    page.end = std::min(count, page.page * pageSize);
    return page;
}

qint64 averagePrice(const std::vector<db::ShopService> &services)
{
    if (services.empty())
        return 0;
    // Prices 100 and 101 give a mean of 100.5, which std::round takes to 101.
    double sum = 0;
    for (const db::ShopService &service : services)
        sum += double(service.price);
    return qint64(std::round(sum / double(services.size())));
}

int activeTypeCount(const std::vector<db::ShopService> &services)
{
    // A service with any other pricing type, an empty one included, is not counted.
    return int(std::count_if(services.begin(), services.end(), [](const db::ShopService &service) {
        const QString &type = service.pricingType;
        return type == codes::pricingType::perKg || type == codes::pricingType::perItem
            || type == codes::pricingType::fixed || type == codes::pricingType::perLoad;
    }));
}

QString minimumTag(qint64 minCharge, double minWeight)
{
    // A zero or negative minimum charge gives an empty tag whatever the weight.
    if (minCharge <= 0)
        return {};
    // The weight is named exactly when the pricing charges the minimum over it.
    if (orders::weightMinimum(minCharge, minWeight))
        return QStringLiteral("Min ") + QString::number(minWeight, 'f', 1) + QStringLiteral("kg: ")
            + MoneyUtils::format(minCharge);
    return QStringLiteral("Min: ") + MoneyUtils::format(minCharge);
}

QString plainWeightText(double weight)
{
    // In full, never in exponent form, so the field saves back what it was filled with.
    QString text = QString::number(weight, 'f', QLocale::FloatingPointShortest);
    // FloatingPointShortest prints 3 as "3", so ".0" is added; infinity and NaN are left as
    // printed.
    if (std::isfinite(weight) && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

ReadAmount readAmount(const QString &text, const QString &notANumber)
{
    ReadAmount read;
    bool ok = false;
    // Surrounding spaces are trimmed away before parsing; ok is false for text that is no number.
    const double value = text.trimmed().toDouble(&ok);
    // Infinity is tested before ok, so an infinite result is called too large whatever ok says. A
    // finite value beyond 9e13 pesos in either sign is refused as well.
    if (std::isinf(value) || (ok && std::abs(value) > largestPesos)) {
        read.problem = QStringLiteral("Number too large");
        return read;
    }
    // A NaN result is refused with the field's own message, the same as unparsable text.
    if (!ok || std::isnan(value)) {
        read.problem = notANumber;
        return read;
    }
    // Zero passes; only values below zero are refused.
    if (value < 0) {
        read.problem = QStringLiteral("Must be 0 or more");
        return read;
    }
    read.value = value;
    return read;
}

qint64 toCentavos(double pesos)
{
    // Rounding, not truncating, lands a product that binary doubles leave just below a whole
    // number on the intended centavo.
    return qint64(std::round(pesos * 100.0));
}

} // namespace qv::catalogue
