/*
 * Pure report arithmetic with no widgets: periodOf turns a tab and a picked date into a start and
 * end range, periodLabel names it, and the share, average, rate and mix helpers turn centavo
 * totals into text, 0..1 fractions or 0..100 rates. trendBuckets spreads orders over hour or day
 * buckets in pesos, which bestBucket, trendScale, barHeight and trendFooter then read to pick the
 * best bar, scale the bars and word the footer. splitByType and cashDrawer fold order and shift
 * lists into the totals the summary cards show.
 */
#include "screens/reports/report_figures.h"

#include "core/constants/codes.h"
#include "core/utils/date_utils.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace qv::ui::reports {

namespace {

// Days are stepped in fixed 86400-second steps from midnight, so each bucket and period edge is
// reached by adding seconds to a midnight start.
constexpr qint64 kDaySeconds = 86400;
// The tallest bar in pixels; kBarFloor keeps a zero bucket visible as a 2-pixel stub.
constexpr double kBarRoom = 120;
constexpr double kBarFloor = 2;

QDateTime midnightOf(const QDateTime &at)
{
    // Drops the time of day but keeps the date, so 14:35 on a day becomes 00:00 of that same day.
    return QDateTime(at.date(), QTime(0, 0));
}

const QLocale &usEnglish()
{
    // One locale built on first use and then shared, so month and weekday names come out in
    // English whatever the system locale is.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

ReportPeriod periodOf(ReportTab tab, const QDateTime &selected)
{
    const QDateTime midnight = midnightOf(selected);
    switch (tab) {
    case ReportTab::daily:
        return {midnight, midnight.addSecs(kDaySeconds)};
    case ReportTab::weekly: {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday; a Wednesday steps back 3 - 1 = 2 days
        // to Monday's midnight, and the week ends seven days after that.
        const QDateTime start = midnight.addSecs(-qint64(selected.date().dayOfWeek() - 1) * kDaySeconds);
        return {start, start.addSecs(7 * kDaySeconds)};
    }
    case ReportTab::monthly: {
        // For 14 March the range is 1 March 00:00 to 1 April 00:00, the end being the next month's
        // first midnight.
        const QDate first(selected.date().year(), selected.date().month(), 1);
        return {QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1), QTime(0, 0))};
    }
    case ReportTab::detailed:
        break;
    }
    // Detailed falls out of the switch to a fixed span from 1 January 2000 to 1 January 2100,
    // whatever date was picked.
    return {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0))};
}

QString periodLabel(ReportTab tab, const QDateTime &selected)
{
    const ReportPeriod period = periodOf(tab, selected);
    switch (tab) {
    case ReportTab::daily:
        return DateUtils::formatShort(period.start);
    case ReportTab::weekly:
        return QStringLiteral("Week of ") + DateUtils::formatShort(period.start);
    case ReportTab::monthly:
        // The month name is taken from the picked date through the English locale rather than from
        // the period start; both lie in the same month.
        return QStringLiteral("Month of ") + usEnglish().toString(selected.date(), QStringLiteral("MMMM yyyy"));
    case ReportTab::detailed:
        break;
    }
    // Detailed gets an empty label.
    return {};
}

qint64 roundHalfAway(double value)
{
    // std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return qint64(std::round(value));
}

QString cashShareText(qint64 cashCollected, qint64 grossSales)
{
    // Below one centavo of sales the division is skipped, which also keeps it from dividing by
    // zero.
    if (grossSales < 1)
        return QStringLiteral("0% of sales");
    // Cash 3,400 of 10,000 centavos: 3400 * 100 / 10000 = 34, giving "34% of sales".
    const qint64 share = roundHalfAway(double(cashCollected) * 100.0 / double(grossSales));
    return QString::number(share) + QStringLiteral("% of sales");
}

qint64 averagePerOrder(qint64 grossSales, qint64 orderCount)
{
    if (orderCount < 1)
        return 0;
    // 1,001 centavos over 2 orders is 500.5, rounded to 501.
    return roundHalfAway(double(grossSales) / double(orderCount));
}

double collectionRate(qint64 totalCollected, qint64 grossSales)
{
    if (grossSales < 1)
        return 100;
    // Collections above sales are capped, so 12,000 over 10,000 gives 100, not 120.
    return std::min(100.0, double(totalCollected) * 100.0 / double(grossSales));
}

std::vector<double> mixFractions(const std::vector<qint64> &counts)
{
    qint64 largest = 0;
    for (qint64 c : counts)
        largest = std::max(largest, c);
    // With every count zero, dividing by 1 leaves each fraction at 0; otherwise {2, 5, 0} gives
    // {0.4, 1, 0}.
    if (largest == 0)
        largest = 1;
    std::vector<double> out;
    out.reserve(counts.size());
    for (qint64 c : counts)
        out.push_back(double(c) / double(largest));
    return out;
}

std::vector<TrendBucket> trendBuckets(ReportTab tab, const ReportPeriod &period, const std::vector<db::Order> &orders)
{
    std::vector<TrendBucket> buckets;
    if (tab == ReportTab::daily) {
        for (int hour = 0; hour < 24; ++hour) {
            // Only hours 0, 6, 12 and 18 get a label; the other twenty buckets stay blank.
            const bool labelled = hour % 6 == 0;
            buckets.push_back({labelled ? QString::number(hour) : QString(), period.start.addSecs(qint64(hour) * 3600), 0});
        }
        for (const db::Order &order : orders) {
            // The order's hour in local time picks its bucket; totalAmount is in centavos, so
            // dividing by 100 sums pesos.
            const int hour = order.createdAt.toLocalTime().time().hour();
            buckets[std::size_t(hour)].value += double(order.totalAmount) / 100.0;
        }
        return buckets;
    }
    // Weekly always has 7 buckets; monthly counts whole days in the range, 31 for March.
    const int count = tab == ReportTab::weekly ? 7 : int(period.start.secsTo(period.end) / kDaySeconds);
    for (int i = 0; i < count; ++i) {
        const QDateTime day = period.start.addSecs(qint64(i) * kDaySeconds);
        QString label;
        // Weekly buckets show the first letter of the English weekday name; monthly ones label
        // days 1, 6, 11 and so on, where i is a multiple of 5.
        if (tab == ReportTab::weekly)
            label = usEnglish().toString(day.date(), QStringLiteral("ddd")).left(1);
        else if (i % 5 == 0)
            label = QString::number(day.date().day());
        buckets.push_back({label, day, 0});
    }
    // The year is left out of the match: a day's bucket takes the orders of
    // the same day and month.
    for (TrendBucket &bucket : buckets) {
        const QDate day = bucket.day.date();
        for (const db::Order &order : orders) {
            const QDate created = order.createdAt.toLocalTime().date();
            if (created.day() == day.day() && created.month() == day.month())
                bucket.value += double(order.totalAmount) / 100.0;
        }
    }
    return buckets;
}

std::optional<int> bestBucket(const std::vector<TrendBucket> &buckets)
{
    std::optional<int> best;
    double bestValue = 0;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        // Strictly greater: a tie keeps the earlier bucket, and a bucket at 0 or below never
        // becomes best, so an empty or all-zero list gives no best.
        if (buckets[i].value > bestValue) {
            bestValue = buckets[i].value;
            best = int(i);
        }
    }
    return best;
}

double trendScale(const std::vector<TrendBucket> &buckets)
{
    double largest = 0;
    for (const TrendBucket &b : buckets)
        largest = std::max(largest, b.value);
    // A largest value below one peso is raised to 1, so an all-zero chart still divides by a
    // nonzero scale.
    return largest < 1 ? 1 : largest;
}

double barHeight(double value, double scale)
{
    // Value 50 on scale 200 gives 50 / 200 * 120 = 30 pixels; 0 gives 2, and anything at the scale
    // or above gives 120.
    return std::clamp(value / scale * kBarRoom, kBarFloor, kBarRoom);
}

QString trendFooter(ReportTab tab, const std::vector<TrendBucket> &buckets)
{
    const std::optional<int> best = bestBucket(buckets);
    if (!best)
        return QStringLiteral("No sales in range");
    // Daily names the best bucket's start hour, as "14:00"; weekly and monthly give its 1-based
    // position, so weekly Day 1 is Monday.
    const QString name = tab == ReportTab::daily
        ? QString::number(buckets[std::size_t(*best)].day.time().hour()) + QStringLiteral(":00")
        : QStringLiteral("Day ") + QString::number(*best + 1);
    return QStringLiteral("Best: ") + name + QStringLiteral(" · ₱")
        + QString::number(buckets[std::size_t(*best)].value, 'f', 2);
}

TypeSplit splitByType(const std::vector<db::Order> &orders)
{
    TypeSplit split;
    for (const db::Order &order : orders) {
        // Any order type other than delivery is counted on the pickup side.
        if (order.orderType == codes::orderType::delivery) {
            ++split.deliveryCount;
            split.deliveryAmount += order.totalAmount;
        } else {
            ++split.pickupCount;
            split.pickupAmount += order.totalAmount;
        }
    }
    return split;
}

CashDrawer cashDrawer(const std::vector<db::Shift> &shifts, qint64 cashCollected, qint64 cashExpenses)
{
    CashDrawer drawer;
    for (const db::Shift &shift : shifts) {
        drawer.opening += shift.openingCash;
        // Opening cash is added from every shift, actual cash only from shifts with a clock-out,
        // where a missing count adds 0.
        if (shift.clockOut)
            drawer.actual += shift.actualCash.value_or(0);
    }
    drawer.cashCollected = cashCollected;
    drawer.cashExpenses = cashExpenses;
    // Opening 1,000 plus collected 5,000 less expenses 500 expects 5,500; an actual 5,400 then
    // gives a difference of 100, as would 5,600.
    drawer.expected = drawer.opening + cashCollected - cashExpenses;
    drawer.difference = std::abs(drawer.actual - drawer.expected);
    return drawer;
}

} // namespace qv::ui::reports
