#pragma once

#include "core/catalogue/service_rules.h"
#include "core/database/tables/branches.h"
#include "core/database/tables/shop_services.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace qv::ui {

class AppInput;
class PrimaryButton;

// The sheet that adds a service (no service given) or edits one: its
// availability, name, price, minimum weight and charge (shown for per_kg
// only, read for every type) and pricing type. It reads and checks what is
// typed; the screen writes.
class ServiceSheet : public QFrame {
    Q_OBJECT
public:
    // `branch` is the availability chosen at first (none: every branch).
    ServiceSheet(const std::optional<db::ShopService> &service, const std::vector<db::Branch> &branches,
                 const std::optional<QString> &branch, QWidget *parent = nullptr);

    bool isEdit() const { return _editing; }
    QString pricingType() const { return _type; }
    // While a save runs the button spins and another press is no second save.
    bool isSaving() const { return _saving; }
    void setSaving(bool saving);

    // Shows each field's message under it and gives the fields read, or
    // nothing when a field is refused. A minimum field hidden by the type is
    // still read; its refusal comes back in `hiddenProblem`.
    std::optional<catalogue::ServiceFields> read(QString *hiddenProblem);

    QSize sizeHint() const override;

Q_SIGNALS:
    void saveRequested();
    void deleteRequested();
    void closeRequested();

private:
    void chooseType(const QString &type);
    QWidget *buildForm(const std::vector<db::Branch> &branches, const std::optional<QString> &branch);

    bool _editing;
    QString _type;
    QWidget *_form = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_head = nullptr;
    QComboBox *_availability = nullptr;
    AppInput *_name = nullptr;
    AppInput *_price = nullptr;
    AppInput *_minWeight = nullptr;
    AppInput *_minCharge = nullptr;
    QWidget *_minimums = nullptr;
    std::vector<QPushButton *> _tiles;
    PrimaryButton *_save = nullptr;
    bool _saving = false;
};

} // namespace qv::ui
