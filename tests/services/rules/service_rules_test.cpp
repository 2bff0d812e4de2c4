// The price list's rules: search and type filter with the name order, the
// page cut, the summary figures, the minimum tag and the typed amounts.
#include "core/catalogue/service_rules.h"
#include "core/constants/codes.h"
#include "core/utils/money_utils.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace qv;
using namespace qv::catalogue;

namespace {

// Builds a service whose id and name are both the given name, under the business "biz", so each
// fake row is told apart by its name alone; the price is in centavos and is 1000 when not given.
db::ShopService service(const QString &name, const QString &type, qint64 price = 1000)
{
    db::ShopService s;
    s.id = name;
    s.businessId = QStringLiteral("biz");
    s.name = name;
    s.pricingType = type;
    s.price = price;
    return s;
}

// Keeps the names in the vector's own order, so comparing with a QStringList checks the order the
// rules returned as well as which services they kept.
QStringList namesOf(const std::vector<db::ShopService> &services)
{
    QStringList names;
    for (const auto &s : services)
        names << s.name;
    return names;
}

// Names each service s0, s1 and so on from the vector's size before the push, all per kg, since
// only the prices matter to the average.
std::vector<db::ShopService> priced(std::initializer_list<qint64> prices)
{
    std::vector<db::ShopService> out;
    for (const qint64 price : prices)
        out.push_back(service(QStringLiteral("s%1").arg(out.size()), QString(codes::pricingType::perKg), price));
    return out;
}

} // namespace

// The expected orders ignore case, so "Big KG load" comes before "comforter" and "Dry Clean".
// Search ignores case too ("KG" also finds "Wash 8kg"), and both filters apply together. An
// unknown type such as "rush" filters by plain string. A search of two spaces is not read as no
// search, so it matches nothing.
TEST(ServiceRules, SearchAndTypeFilterKeepTheMatchesInNameOrder)
{
    const std::vector<db::ShopService> list = {
        service(QStringLiteral("Wash 8kg"), codes::pricingType::perKg),
        service(QStringLiteral("comforter"), codes::pricingType::perItem),
        service(QStringLiteral("Dry Clean"), codes::pricingType::perItem),
        service(QStringLiteral("ironing"), codes::pricingType::fixed),
        service(QStringLiteral("Big KG load"), codes::pricingType::perLoad),
        service(QStringLiteral("Express"), QStringLiteral("rush")),
    };
    struct Case {
        QString search;
        std::optional<QString> type;
        QStringList names;
    };
    // A type of std::nullopt means every type, and an empty search means every name.
    const Case cases[] = {
        {{}, std::nullopt,
         {"Big KG load", "comforter", "Dry Clean", "Express", "ironing", "Wash 8kg"}},
        {QStringLiteral("KG"), std::nullopt, {"Big KG load", "Wash 8kg"}},
        {QStringLiteral("kg"), QString(codes::pricingType::perKg), {"Wash 8kg"}},
        {{}, QString(codes::pricingType::perItem), {"comforter", "Dry Clean"}},
        {QStringLiteral("dry"), QString(codes::pricingType::fixed), {}},
        {QStringLiteral("  "), std::nullopt, {}},
        {{}, QStringLiteral("rush"), {"Express"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.search + QLatin1Char('|') + c.type.value_or(QStringLiteral("all"))).toStdString());
        EXPECT_EQ(namesOf(filterServices(list, c.search, c.type)), c.names);
    }
}

// first and end are indexes into the filtered list. For example, 16 services asking for page 3
// clamp to page 2 of 2, covering index 15 up to 16. 46 services make four pages, and page 0
// becomes page 1. No services still give one page, whose range is empty.
TEST(ServiceRules, PagesOfFifteenClampToTheLastPage)
{
    struct Case {
        int count;
        int asked;
        ServicePage page;
    };
    const Case cases[] = {
        {0, 1, {1, 1, 0, 0}},    {0, 4, {1, 1, 0, 0}},     {15, 1, {1, 1, 0, 15}}, {15, 2, {1, 1, 0, 15}},
        {16, 1, {1, 2, 0, 15}},  {16, 2, {2, 2, 15, 16}},  {16, 3, {2, 2, 15, 16}}, {45, 3, {3, 3, 30, 45}},
        {46, 0, {1, 4, 0, 15}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 services, page %2").arg(c.count).arg(c.asked).toStdString());
        const ServicePage page = pageOf(c.count, c.asked);
        EXPECT_EQ(page.page, c.page.page);
        EXPECT_EQ(page.pageCount, c.page.pageCount);
        EXPECT_EQ(page.first, c.page.first);
        EXPECT_EQ(page.end, c.page.end);
    }
}

// Prices are in centavos. 5000 + 4500 + 4502 = 14002, and 14002 over 3 is 4667.33, so the average
// is 4667, shown as ₱46.67. 101 + 102 = 203, and 203 over 2 is 101.5, which rounds away from zero
// to 102. 403 over 4 is 100.75, so 101. An empty list gives zero rather than dividing by zero.
TEST(ServiceRules, AveragePriceRoundsHalfAwayFromZero)
{
    struct Case {
        std::vector<db::ShopService> services;
        QString shown;
    };
    const Case cases[] = {
        {priced({5000, 4500, 4502}), QString::fromUtf8("₱46.67")},
        {priced({101, 102}), QString::fromUtf8("₱1.02")},
        {priced({100, 101, 101, 101}), QString::fromUtf8("₱1.01")},
        {{}, QString::fromUtf8("₱0.00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(MoneyUtils::format(averagePrice(c.services)), c.shown);
    }
}

// Three per-kg services and one fixed one make 4, and per_bag, not a known type, adds nothing. Per
// kg alone counts three times, so the figure counts services, not distinct types.
TEST(ServiceRules, ActiveTypesCountsServicesOfTheFourKnownTypes)
{
    const std::vector<db::ShopService> list = {
        service(QStringLiteral("a"), codes::pricingType::perKg), service(QStringLiteral("b"), codes::pricingType::perKg),
        service(QStringLiteral("c"), codes::pricingType::perKg), service(QStringLiteral("d"), codes::pricingType::fixed),
        service(QStringLiteral("e"), QStringLiteral("per_bag")),
    };
    EXPECT_EQ(activeTypeCount(list), 4);
}

// A zero charge gives no tag, whatever the weight. A charge with no weight leaves the weight out.
// Otherwise the weight appears as plainWeightText writes it, 5 as "5.0".
TEST(ServiceRules, MinimumTagOnlyWithAMinimumCharge)
{
    struct Case {
        qint64 charge;
        double weight;
        QString tag;
    };
    const Case cases[] = {
        {0, 5, {}},
        {15000, 0, QString::fromUtf8("Min: ₱150.00")},
        {15000, 5, QString::fromUtf8("Min 5.0kg: ₱150.00")},
        {9950, 2.5, QString::fromUtf8("Min 2.5kg: ₱99.50")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        EXPECT_EQ(minimumTag(c.charge, c.weight), c.tag);
    }
}

// Whole weights keep one decimal place, and fractions keep all their places (0.125 is not cut to
// 0.1). Large numbers stay in plain digits rather than exponent form.
TEST(ServiceRules, WeightTextKeepsOnePlaceForWholeNumbers)
{
    const std::pair<double, const char *> cases[] = {{3, "3.0"}, {2.5, "2.5"}, {0, "0.0"}, {0.125, "0.125"},
                                                     {100000, "100000.0"}, {12345678.9, "12345678.9"}};
    for (const auto &[weight, text] : cases)
        EXPECT_EQ(plainWeightText(weight), QString::fromLatin1(text)) << weight;
}

// The second argument of readAmount is the message for unreadable text, so each field chooses its
// own wording. Surrounding spaces and exponent form are accepted, and nan is unreadable. -1e400
// counts as too large rather than as negative. 99999999999999999 is refused as too large even
// though a double can hold it.
TEST(ServiceRules, TypedAmountsRefuseNegativeAndUnstorableNumbers)
{
    struct Case {
        const char *text;
        std::optional<QString> problem;
        double value;
    };
    const QString invalid = QStringLiteral("Invalid number");
    const Case cases[] = {
        {"19.99", std::nullopt, 19.99},
        {" 150 ", std::nullopt, 150},
        {"0", std::nullopt, 0},
        {"1e3", std::nullopt, 1000},
        {"abc", invalid, 0},
        {"1.2.3", invalid, 0},
        {"nan", invalid, 0},
        {"-0.01", QStringLiteral("Must be 0 or more"), 0},
        {"1e400", QStringLiteral("Number too large"), 0},
        {"-1e400", QStringLiteral("Number too large"), 0},
        {"inf", QStringLiteral("Number too large"), 0},
        {"99999999999999999", QStringLiteral("Number too large"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const ReadAmount read = readAmount(QString::fromLatin1(c.text), invalid);
        EXPECT_EQ(read.problem, c.problem);
        // The value is compared only for accepted text; after a refusal the test fixes no value.
        if (!c.problem) {
            EXPECT_DOUBLE_EQ(read.value, c.value);
        }
    }
}

TEST(ServiceRules, CentavosRoundToTheNearestWholeCentavo)
{
    // 0.1 + 0.2 is a little over 0.3 and still gives 30. The double nearest 1.005 lies just below
    // it, so it gives 100, not 101.
    const std::pair<double, qint64> cases[] = {{19.99, 1999}, {150, 15000}, {0.1 + 0.2, 30}, {1.005, 100}, {0, 0}};
    for (const auto &[pesos, centavos] : cases)
        EXPECT_EQ(toCentavos(pesos), centavos) << pesos;
}
