#pragma once

#include "core/state/container.h"
#include "providers/analytics_provider.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace qv::ui {

class AsyncBody;
class TrendCard;

// One branch's figures: orders and sales cards, the sales trend, and the
// branch's best services and products. Read once when opened.
class BranchAnalyticsScreen : public QWidget {
    Q_OBJECT
public:
    BranchAnalyticsScreen(state::ProviderContainer &container, QString branchId, QString branchName,
                          QWidget *parent = nullptr);
    ~BranchAnalyticsScreen() override;

    const QString &branchId() const { return _branchId; }
    int trendTab() const { return _tab; }
    TrendCard *trendCard() const;

private:
    void render();
    QWidget *buildContent(const BranchAnalyticsData &data);

    state::ProviderContainer &_container;
    QString _branchId;
    QString _branchName;
    AsyncBody *_body = nullptr;
    int _tab = 0;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
