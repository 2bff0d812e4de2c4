#pragma once

#include "frame/frame_fixture.h"

#include "providers/analytics_provider.h"
#include "support/settled_value.h"
#include "support/test_clock.h"

#include <optional>

namespace qv::test {

// One sale as the analytics read it.
struct Sale {
    QDateTime at;
    qint64 total = 10000;
    std::optional<QString> branch{}; // the first branch when unset; empty: no branch
    QString status = QStringLiteral("received");
    bool deleted = false;
};

// A signed-in shop whose orders and their lines are written straight to the
// database, with the analytics holders' settled values.
class AnalyticsTest : public FrameTest {
protected:
    QString signIn(int branches = 2)
    {
        business = signInLocal(QStringLiteral("owner"), branches);
        seeds.business = business;
        return business;
    }

    QString sale(const Sale &s)
    {
        const std::optional<QString> branch =
            s.branch ? (s.branch->isEmpty() ? std::nullopt : s.branch) : std::optional<QString>(branchIds.front());
        ++_sales;
        return seeds.order({.branch = branch,
                            .number = QStringLiteral("A-%1").arg(_sales),
                            .claim = QStringLiteral("CA-%1").arg(_sales),
                            .status = s.status,
                            .total = s.total,
                            .createdAt = s.at,
                            .deleted = s.deleted,
                            .business = business});
    }

    void service(const QString &order, const QString &name, qint64 quantity = 1)
    {
        seeds.orderService(order, name, QStringLiteral("fixed"), quantity, 5000);
    }

    void addOn(const QString &order, const QString &name, qint64 quantity = 1)
    {
        seeds.orderAddOn(order, name, quantity, 1000 * quantity);
    }

    // The holder's settled value (waits for its first read to end).
    template <typename Holder>
    auto settledValue(const Holder &holder)
    {
        return test::settledValue(*container, holder);
    }

    AnalyticsData businessFigures() { return settledValue(analyticsProvider); }
    BranchAnalyticsData branchFigures(const QString &branch) { return settledValue(branchAnalyticsProvider(branch)); }

    QString business;

private:
    int _sales = 0;
};

} // namespace qv::test
