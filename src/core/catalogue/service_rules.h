#pragma once

// Rules of the price list that the services screen and its sheet share:
// which services a search and a type filter keep, the page cut, the summary
// figures, the minimum tag and the reading of typed amounts. Plain functions
// over rows, tested without widgets.

#include "core/database/tables/shop_services.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv::catalogue {

inline constexpr int servicesPageSize = 15;

// What the service sheet sets on a service.
struct ServiceFields {
    std::optional<QString> branchId; // none: every branch
    QString name;
    qint64 price = 0;
    QString pricingType;
    qint64 minCharge = 0;
    double minWeight = 0;
};

// The services whose lower-cased name holds the lower-cased search (all for
// an empty search) and whose pricing type is `type` (any when none), sorted
// by lower-cased name.
std::vector<db::ShopService> filterServices(const std::vector<db::ShopService> &services, const QString &search,
                                            const std::optional<QString> &type);

// One page of a list of `count` services: the page shown (the one asked for,
// clamped to the pages there are), how many pages there are (at least one)
// and the half-open range of positions it shows.
struct ServicePage {
    int page = 1;
    int pageCount = 1;
    int first = 0;
    int end = 0;
};
ServicePage pageOf(int count, int requestedPage, int pageSize = servicesPageSize);

// The mean price in whole centavos, halves away from zero; 0 for no services.
qint64 averagePrice(const std::vector<db::ShopService> &services);

// How many services have one of the four known pricing types (a count of
// services, not of distinct types).
int activeTypeCount(const std::vector<db::ShopService> &services);

// "Min 5.0kg: ₱150.00" when the pricing charges a minimum over a weight
// (orders::weightMinimum), "Min: ₱150.00" for a minimum charge alone, or
// empty when there is no minimum charge.
QString minimumTag(qint64 minCharge, double minWeight);

// The weight as a plain decimal that keeps one place for whole numbers
// ("3.0", "2.5").
QString plainWeightText(double weight);

// A typed amount read as a real number. `problem` holds the message when
// the text is refused: no number, a negative one, or one too large to
// store (an infinite one included); `value` is the number otherwise.
struct ReadAmount {
    double value = 0;
    std::optional<QString> problem;
};
// `notANumber` is the field's own message for a text that is no number.
ReadAmount readAmount(const QString &text, const QString &notANumber);

// Pesos to whole centavos, halves away from zero (19.99 -> 1999).
qint64 toCentavos(double pesos);

} // namespace qv::catalogue
