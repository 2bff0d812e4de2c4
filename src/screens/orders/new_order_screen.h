#pragma once

#include "core/constants/codes.h"
#include "core/constants/enums.h"
#include "core/database/tables/customers.h"
#include "core/database/tables/inventory.h"
#include "core/database/tables/shop_services.h"
#include "core/orders/pricing.h"
#include "core/state/container.h"
#include "screens/orders/customer_suggestions.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qv::ui {

class AppBar;
class AppInput;
class FormCard;
class PrimaryButton;
class RecyclingList;
class SegmentedChoice;
class SlideBox;

// Where the counter rings up an order: the customer, services, weight and
// bags, add-ons and notes on the form stage; discount, payment method and
// the amount received on the payment stage. A successful save puts the
// order's receipt preview in place of this page. Every figure comes from
// the pricing functions, worked out afresh from the fields on each change.
class NewOrderScreen : public QWidget {
    Q_OBJECT
public:
    explicit NewOrderScreen(state::ProviderContainer &container, QWidget *parent = nullptr);
    ~NewOrderScreen() override;

    // Until the lists have come and every service has its row.
    bool isLoading() const { return _isLoading || _serviceRowsMade < int(_services.size()); }
    bool isSaving() const { return _isSaving; }
    const std::optional<QString> &pickedCustomerId() const { return _pickedCustomerId; }
    const orders::ChosenQuantities &selectedServices() const { return _selectedServices; }
    const orders::ChosenQuantities &selectedAddOns() const { return _selectedAddOns; }

    // What the pricing reads, from the fields as they stand.
    orders::OrderInputs inputs() const;
    orders::OrderFigures figures() const;

    // The first day and the last the completion picker offers.
    static std::pair<QDate, QDate> completionRange(const QDateTime &now);

    // The add-on actions of the picker and the custom add-on dialog.
    void setAddOnQuantity(const QString &itemId, qint64 quantity);
    void addCustomAddOn(const QString &name, const QString &priceText);

    // For tests.
    bool isPaymentStage() const { return _isPaymentStage; }
    const CustomerMatches &suggestions() const { return _suggestions; }
    const std::vector<db::InventoryItem> &offeredItems() const { return _inventoryItems; }
    QDateTime estimatedCompletion() const { return _estimatedCompletion; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Loading
    void _startLoading();
    void _servicesLoaded(std::vector<db::ShopService> services);
    void _itemsLoaded(const std::vector<db::InventoryItem> &items);
    void _finishLoading();

    // Form stage
    // Each part is built in the widget it goes in (see pageScroll).
    QWidget *_buildOrderScreen();
    FormCard *_buildCustomerCard(QWidget *parent);
    FormCard *_buildServicesCard(QWidget *parent);
    FormCard *_buildLaundryDetailsCard(QWidget *parent);
    FormCard *_buildAddOnsCard(QWidget *parent);
    QWidget *_buildCollapsibleNotesCard(QWidget *parent);
    QWidget *_buildFixedBottomSummary(QWidget *parent);
    void _refreshSuggestions();
    void _refreshServices();
    // Rows from the `from`th service on, a screenful a turn.
    void _addServiceRows(int from);
    void _addServiceRow(const db::ShopService &service, int index, QWidget *batch);
    // The row's control shows whether the service is chosen.
    void _showServiceChoice(const QString &serviceId);
    void _refreshLaundry();
    void _refreshAddOns();
    void _fillNotesBody();
    void _refreshNotes();
    void _refreshSummary();
    void _onNameEdited(const QString &text);
    void _selectCustomer(const db::Customer &customer);
    QCoro::Task<> _scanCustomerQr();
    void _setServiceQuantity(const QString &serviceId, qint64 quantity);
    void _typeServiceQuantity(const QString &serviceId, qint64 quantity);
    void _continueToPay();
    bool _validateOrder();
    // Why no sale can be taken for want of a branch, or nothing.
    std::optional<QString> _branchRefusal() const;
    void _showError(const QString &message);
    QCoro::Task<> _pickCompletionDate();
    QCoro::Task<> _showAddOnsPicker();
    QCoro::Task<> _showAddCustomAddonDialog();
    void _refreshPickerList();

    // Payment stage
    void _ensurePaymentStage();
    // The form's parts hidden at first, made when first needed or in a turn
    // of their own after the form shows.
    void _fillLaundryBody();
    void _fillDeliveryFields();
    void _fillSuggestionBox();
    // Works out the hidden stage's style from its `from`th widget on, a
    // slice a turn.
    void _polishPaymentStage(int from);
    QWidget *_buildPaymentScreen();
    QWidget *_buildPaymentDetailsCard(QWidget *parent);
    void _refreshPayment();
    void _addPesos(qint64 pesos);
    QCoro::Task<> _showQrDialog(QString wallet);
    QCoro::Task<> _saveAndComplete();

    void _setStage(bool payment);
    void _setSaving(bool saving);
    void _refreshFigures();

    state::ProviderContainer &_container;

    bool _isPaymentStage = false;
    bool _isSaving = false;
    bool _isLoading = true;
    bool _servicesReady = false;
    bool _itemsReady = false;
    bool _notesExpanded = false;
    bool _summaryExpanded = false;
    bool _discountExpanded = false;
    // The branch list has come, and with it the notice of no branch if due.
    bool _branchesKnown = false;

    QString _orderType = codes::orderType::walkin;
    QString _category = enumName(LaundryCategory::regularClothes);
    QString _priority = codes::priority::normal;
    QString _discountType = codes::discountType::fixed;
    QString _paymentMethod = enumName(PaymentMethod::cash);
    QDateTime _estimatedCompletion;

    // Shared with the holder: a shop's whole customer list.
    std::shared_ptr<const std::vector<db::Customer>> _customers = std::make_shared<const std::vector<db::Customer>>();
    CustomerMatches _suggestions;
    std::optional<QString> _pickedCustomerId;
    std::vector<db::ShopService> _services;
    int _serviceRowsMade = 0;
    std::vector<db::InventoryItem> _inventoryItems;
    orders::ChosenQuantities _selectedServices;
    orders::ChosenQuantities _selectedAddOns;

    AppBar *_appBar = nullptr;
    QStackedWidget *_stages = nullptr;
    QWidget *_savingLayer = nullptr;

    AppInput *_customerNameCtrl = nullptr;
    AppInput *_phoneCtrl = nullptr;
    AppInput *_addressCtrl = nullptr;
    AppInput *_deliveryFeeCtrl = nullptr;
    QWidget *_deliveryFields = nullptr;
    QWidget *_suggestionBox = nullptr;
    CustomerSuggestionList *_suggestionList = nullptr;
    QWidget *_servicesBody = nullptr;
    FormCard *_laundryCard = nullptr;
    QWidget *_weightSection = nullptr;
    QLineEdit *_weightCtrl = nullptr;
    QComboBox *_categoryCtrl = nullptr;
    QLineEdit *_bagsCtrl = nullptr;
    QWidget *_addOnRows = nullptr;
    QWidget *_notesBody = nullptr;
    SlideBox *_notesSlide = nullptr;
    QWidget *_notesCard = nullptr;
    QToolButton *_notesArrow = nullptr;
    QLabel *_completionText = nullptr;
    AppInput *_notesCtrl = nullptr;

    QLabel *_summaryCount = nullptr;
    QLabel *_summaryTotal = nullptr;
    QToolButton *_summaryArrow = nullptr;
    QWidget *_summaryRows = nullptr;
    SlideBox *_summarySlide = nullptr;

    QLabel *_totalDue = nullptr;
    QWidget *_discountBody = nullptr;
    QWidget *_discountSection = nullptr;
    QToolButton *_discountArrow = nullptr;
    AppInput *_discountCtrl = nullptr;
    QComboBox *_discountTypeCtrl = nullptr;
    AppInput *_adjustmentCtrl = nullptr;
    SegmentedChoice *_methodCtrl = nullptr;
    QWidget *_walletButton = nullptr;
    QLineEdit *_amountReceivedCtrl = nullptr;
    QWidget *_changeBox = nullptr;
    QLabel *_changeValue = nullptr;
    QWidget *_balanceRow = nullptr;
    QLabel *_balanceValue = nullptr;
    PrimaryButton *_completeButton = nullptr;

    QPointer<RecyclingList> _pickerList;

    state::Subscription _servicesSubscription;
    state::Subscription _itemsSubscription;
    state::Subscription _customersSubscription;
    state::Subscription _settingsSubscription;
    state::Subscription _authSubscription;
    state::Subscription _ordersSubscription;
    state::Subscription _branchesSubscription;
};

} // namespace qv::ui
