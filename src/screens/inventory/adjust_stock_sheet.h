#pragma once

#include "core/database/tables/inventory.h"
#include "core/state/container.h"

#include <QFrame>
#include <QString>
#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qv::ui {

class AppInput;
class PrimaryButton;

// The sheet that restocks or deducts an item: a stepper over the amount
// (tap it to type one), the stock it leads to, the reason, and Save, which
// adjusts through the inventory notifier. A typed amount counts on Save as
// on Enter.
class AdjustStockSheet : public QFrame {
    Q_OBJECT
public:
    AdjustStockSheet(state::ProviderContainer &container, const db::InventoryItem &item, bool restock,
                     QWidget *parent = nullptr);

    // Shows the sheet over the window of `context`; true when saved.
    static QCoro::Task<bool> open(QWidget *context, state::ProviderContainer &container,
                                  const db::InventoryItem &item, bool restock);

    double amount() const { return _amount; }
    bool isEditingAmount() const;
    void step(int by);
    void startEditing();
    // What Enter in the amount field does: a number above 0 becomes the
    // amount, anything else makes it 1.
    void submitAmount();
    QCoro::Task<> save();

private:
    void showAmount();
    void showNewStock(double amount);

    state::ProviderContainer &_container;
    db::InventoryItem _item;
    bool _restock;
    double _amount = 1;
    bool _saving = false;
    QStackedWidget *_amountStack = nullptr;
    QPushButton *_amountButton = nullptr;
    QLineEdit *_amountField = nullptr;
    QLabel *_newStock = nullptr;
    AppInput *_reason = nullptr;
    PrimaryButton *_save = nullptr;
};

} // namespace qv::ui
