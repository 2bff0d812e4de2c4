#pragma once

#include "core/state/container.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace qv::ui {

class TileGrid;

// Chooses the branch this computer works in: one card per branch with this
// month's figures, and sign-out. It has no back control; pushed as a page,
// it closes once a branch is chosen.
class BranchGateScreen : public QWidget {
    Q_OBJECT
public:
    explicit BranchGateScreen(state::ProviderContainer &container, QWidget *parent = nullptr);
    ~BranchGateScreen() override;

    static constexpr int gridAbove = 800;

    int columnCount() const;
    void chooseBranch(const QString &branchId);

    // For tests.
    // Names of the branch cards shown, in order.
    QStringList cardNames() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    state::ProviderContainer &_container;
    QWidget *_body;
    QVBoxLayout *_bodyLayout;
    TileGrid *_grid = nullptr;
    QWidget *_gridHolder = nullptr;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
