#pragma once

#include "core/database/tables/expenses.h"
#include "core/expenses/expense_rules.h"
#include "core/state/container.h"
#include "widgets/swipe_card.h"

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <vector>

class QLabel;
class QPushButton;
class QTabBar;

namespace qv::ui {

template <typename Row>
class ListPage;

// One expense of the list. Keeps no state: the screen reacts to tapped,
// longPressed and swiped (a swipe from the right edge shows a red strip with
// three dots and springs back; the right mouse button stands in for it).
// Only an interactive row answers.
class ExpenseRow : public SwipeCard {
    Q_OBJECT
public:
    ExpenseRow(const db::Expense &expense, bool interactive, QWidget *parent = nullptr);

    const QString &expenseId() const { return _expenseId; }

private:
    QString _expenseId;
};

// "Expenses": the expense book for today, this week (from Monday) or this
// month, every row dated from the period's start on, with the total of the
// rows not voided. Owners and managers record, void and delete; everyone
// else only reads.
class ExpenseListScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpenseListScreen(state::ProviderContainer &container, bool asPage = false, QWidget *parent = nullptr);
    ~ExpenseListScreen() override;

    expenses::ExpensePeriod period() const;
    void setPeriod(expenses::ExpensePeriod period);
    QTabBar *tabBar() const { return _tabs; }
    // The ids of the expenses listed for the period, in order (their rows
    // are built as they come into view).
    QStringList shownExpenseIds() const;
    // The period's total as shown; empty while no expense is listed.
    QString totalText() const;

    QCoro::Task<> addExpense();
    QCoro::Task<> openActions(QString expenseId);
    QCoro::Task<> confirmVoid(QString expenseId);
    QCoro::Task<> confirmDelete(QString expenseId);

private:
    void render();
    void placeFab();
    bool mayManage() const;
    QString userId() const;
    QString businessId() const;
    const db::Expense *shownExpense(const QString &id) const;
    QWidget *buildTotal(qint64 total, QWidget *parent);
    QWidget *buildRow(const db::Expense &expense, QWidget *parent);
    QWidget *buildEmpty();

    state::ProviderContainer &_container;
    QTabBar *_tabs = nullptr;
    ListPage<db::Expense> *_page = nullptr;
    QPushButton *_fab = nullptr;
    // The total of the period shown, as read with its rows.
    qint64 _shownTotal = 0;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
