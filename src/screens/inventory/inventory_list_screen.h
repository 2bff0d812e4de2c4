#pragma once

#include "core/database/tables/inventory.h"
#include "core/inventory/stock_rules.h"
#include "core/state/container.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv::ui {

class AppBar;
class ContentButton;
template <typename Row>
class ListPage;

// "Inventory & Add-ons": the figures over every item (count, low stock,
// worth), the best seller, and the items found by name in the chosen order.
// A tap opens an item's details; owners and managers add products and, by a
// long press (or a right click), select items to delete them.
class InventoryListScreen : public QWidget {
    Q_OBJECT
public:
    // The grid has two columns above this width.
    static constexpr int kTwoColumnsAbove = 800;
    static constexpr int kMaxGridWidth = 1000;

    explicit InventoryListScreen(state::ProviderContainer &container, bool asPage = false, QWidget *parent = nullptr);
    ~InventoryListScreen() override;

    // The ids of the items shown for the search and sort, in order.
    QStringList shownItemIds() const;
    QStringList selectedIds() const { return _selected; }
    bool isSelecting() const { return !_selected.isEmpty(); }
    int gridColumns() const;
    inventory::InventorySort sort() const { return _sort; }

    void setSort(inventory::InventorySort sort);
    // What a tap and a long press on an item's tile do.
    void tapItem(const QString &id);
    void longPressItem(const QString &id);
    void clearSelection();

    QCoro::Task<> addProduct();
    QCoro::Task<> openItem(QString id);
    QCoro::Task<> deleteSelected();
    QCoro::Task<> showLowStock();

private:
    bool mayManage() const;
    void render();
    void renderFigures(const std::vector<db::InventoryItem> &items);
    void renderBar();
    void showSelection();
    int columnsFor(int width) const;
    QWidget *buildContent();
    QWidget *buildFigure(const QString &name, const QString &title, QLabel **value);
    QWidget *buildTile(const db::InventoryItem &item, QWidget *parent);
    QWidget *buildEmpty();

    state::ProviderContainer &_container;
    AppBar *_bar = nullptr;
    QToolButton *_deleteAction = nullptr;
    QToolButton *_closeAction = nullptr;
    QPushButton *_fab = nullptr;
    ListPage<db::InventoryItem> *_page = nullptr;
    QWidget *_content = nullptr;
    QLabel *_totalItems = nullptr;
    QLabel *_lowCount = nullptr;
    QLabel *_totalValue = nullptr;
    ContentButton *_lowCard = nullptr;
    QLabel *_lowTouch = nullptr;
    QWidget *_mostSold = nullptr;
    QLabel *_mostSoldName = nullptr;
    QLineEdit *_search = nullptr;
    QToolButton *_sortButton = nullptr;
    QVBoxLayout *_gridSlot = nullptr;

    QStringList _selected;
    inventory::InventorySort _sort = inventory::InventorySort::nameAz;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
