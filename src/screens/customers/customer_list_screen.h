#pragma once

#include "core/database/tables/customers.h"
#include "core/state/container.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <vector>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace qv::ui {

class AppBar;
template <typename Row>
class ListPage;

// The Customers tab: the business's customers, found by name or phone as
// typed, each with what they owe in the active branch (or their last order
// date); a tap opens the customer's details, "Add Customer" the add sheet.
// Wide above 600 px: two columns and the add button in the title bar.
class CustomerListScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideAbove = 600;

    explicit CustomerListScreen(state::ProviderContainer &container, bool asPage = false, QWidget *parent = nullptr);
    ~CustomerListScreen() override;

    // The ids of the customers listed for the search, in order (their tiles
    // are built as they come into view).
    QStringList shownCustomerIds() const;
    bool isWide() const { return _wide; }

    QCoro::Task<> addCustomer();
    QCoro::Task<> openCustomer(QString customerId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    QWidget *buildTile(const db::Customer &customer, qint64 unpaid, QWidget *parent);
    QWidget *buildEmpty();

    state::ProviderContainer &_container;
    AppBar *_bar = nullptr;
    QToolButton *_barAdd = nullptr;
    QPushButton *_fab = nullptr;
    QLineEdit *_search = nullptr;
    ListPage<db::Customer> *_page = nullptr;
    QHash<QString, qint64> _unpaid;
    bool _wide = false;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
