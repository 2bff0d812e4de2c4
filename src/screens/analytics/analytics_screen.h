#pragma once

#include "core/state/container.h"
#include "providers/analytics_provider.h"

#include <QWidget>

#include <vector>

namespace qv::ui {

class AsyncBody;
class TrendCard;

// The whole business's figures: sales cards, the sales trend, the last six
// months, the branches side by side, and the best services and products.
// Read once when opened; a branch card opens that branch's analytics.
class AnalyticsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsScreen(state::ProviderContainer &container, bool asPage = true, QWidget *parent = nullptr);
    ~AnalyticsScreen() override;

    // The trend tab shown (0 Today, 1 Weekly, 2 Monthly).
    int trendTab() const { return _tab; }
    TrendCard *trendCard() const;

private:
    void render();
    QWidget *buildContent(const AnalyticsData &data);
    QWidget *buildBranchCards(const AnalyticsData &data, QWidget *parent);
    QWidget *buildBranchBars(const AnalyticsData &data, QWidget *parent);
    void openBranch(const QString &branchId, const QString &branchName);

    state::ProviderContainer &_container;
    AsyncBody *_body = nullptr;
    int _tab = 0;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
