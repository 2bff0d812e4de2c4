#pragma once

#include "core/database/tables/inventory.h"
#include "core/state/container.h"

#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

class QToolButton;

namespace qv::ui {

class LazyList;

// "Item Details": one item's picture, price, stock and minimum level, and
// its movement history, newest first, for everyone. Owners and managers also
// restock or deduct through the adjust sheet and edit the item.
class InventoryDetailScreen : public QWidget {
    Q_OBJECT
public:
    InventoryDetailScreen(state::ProviderContainer &container, QString itemId, QWidget *parent = nullptr);
    ~InventoryDetailScreen() override;

    QString itemId() const { return _itemId; }

    // Opens the adjust sheet as a restock (true) or a deduction.
    QCoro::Task<> adjust(bool restock);
    QCoro::Task<> editItem();

protected:
    void changeEvent(QEvent *event) override;

private:
    bool mayManage() const;
    void render();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildItemCard(const db::InventoryItem &item, QWidget *parent);
    QWidget *buildHistoryEntry(int index, QWidget *parent);
    QWidget *buildMovement(const db::InventoryMovement &movement, QWidget *parent);

    state::ProviderContainer &_container;
    QString _itemId;
    QToolButton *_edit = nullptr;
    LazyList *_list = nullptr;
    std::vector<state::Subscription> _subscriptions;
};

} // namespace qv::ui
