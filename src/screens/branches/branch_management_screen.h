#pragma once

#include "core/database/tables/branches.h"
#include "core/state/container.h"

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace qv::ui {

template <typename Row>
class ListPage;

// One branch on the branch screen: its name, address and sales of today,
// with Edit and Delete. Follows its own branch's figure.
class BranchCard : public QFrame {
    Q_OBJECT
public:
    BranchCard(state::ProviderContainer &container, const db::Branch &branch, QWidget *parent = nullptr);
    ~BranchCard() override;

    const db::Branch &branch() const { return _branch; }

Q_SIGNALS:
    void editClicked();
    void deleteClicked();

private:
    void showSales();

    state::ProviderContainer &_container;
    db::Branch _branch;
    QHBoxLayout *_salesRow;
    QWidget *_salesShown = nullptr;
    state::Subscription _subscription;
};

// "Branch Management": the business's sales of today, this week and this
// month over its branches, each branch with its sales of today. The owner
// adds, edits and deletes branches (softly) here; every change is queued for
// the backend with the row.
class BranchManagementScreen : public QWidget {
    Q_OBJECT
public:
    // Above this width the branches stand in two columns.
    static constexpr int kTwoColumnsAbove = 700;

    explicit BranchManagementScreen(state::ProviderContainer &container, bool asPage = true,
                                    QWidget *parent = nullptr);
    ~BranchManagementScreen() override;

    // The ids of the branches listed, in order.
    QStringList shownBranchIds() const;
    int columns() const;

    // The add dialog, or the edit dialog of `existingBranch`; saves what it
    // confirms.
    QCoro::Task<> showAddEditBranchDialog(std::optional<db::Branch> existingBranch = std::nullopt);
    // Asks, then deletes the branch as its card shows it.
    QCoro::Task<> deleteBranch(db::Branch branch);

private:
    void renderStats();
    void renderBranches();
    QCoro::Task<> saveBranch(QString name, QString address, std::optional<db::Branch> existingBranch);
    QWidget *buildCard(const db::Branch &branch, QWidget *parent);
    QWidget *buildEmpty();

    state::ProviderContainer &_container;
    QFrame *_header = nullptr;
    QWidget *_figures = nullptr;
    ListPage<db::Branch> *_page = nullptr;
    QPushButton *_fab = nullptr;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
