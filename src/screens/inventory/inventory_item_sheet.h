#pragma once

#include "services/camera_photo.h"

#include "core/database/tables/inventory.h"
#include "core/state/container.h"
#include "providers/inventory_provider.h"

#include <QFrame>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

class QLabel;

namespace qv::ui {

class AppInput;
class ContentButton;
class ItemPicture;
class PrimaryButton;

// The sheet that adds a product (no item) or edits one: photo, name,
// quantity and unit, minimum stock and selling price. Quantities and prices
// that are no numbers or are negative are refused. A picked photo is stored
// as a JPEG in the data folder.
class InventoryItemSheet : public QFrame {
    Q_OBJECT
public:
    InventoryItemSheet(state::ProviderContainer &container, std::optional<db::InventoryItem> item,
                       QWidget *parent = nullptr);

    // Shows the sheet over the window of `context` until saved or closed,
    // then the outcome's snack bar there; true when saved.
    static QCoro::Task<bool> open(QWidget *context, state::ProviderContainer &container,
                                  std::optional<db::InventoryItem> item);

    QSize sizeHint() const override;
    bool isEdit() const { return _item.has_value(); }
    // The photo the box shows: the picked file, or the stored path unless
    // removed; empty for none.
    QString shownPhoto() const;

    // From a file, or from the camera.
    QCoro::Task<> choosePhoto(bool camera = false);
    void removePhoto();
    QCoro::Task<> showPhotoMenu();
    QCoro::Task<> save();

private:
    void showPhoto();
    // The fields read, or the first refusal's text.
    std::optional<QString> readFields(db::InventoryFields &fields) const;

    state::ProviderContainer &_container;
    std::optional<db::InventoryItem> _item;
    // The fields as the sheet opened them, read as a save reads them, so a
    // save sends only what was changed.
    db::InventoryFields _opened;
    QString _picked;
    // A camera photo's file, kept until the item is saved or the sheet closes.
    std::shared_ptr<const CameraPhoto> _pickedPhoto;
    bool _photoRemoved = false;
    bool _saving = false;
    QWidget *_head = nullptr;
    QWidget *_form = nullptr;
    ContentButton *_photoBox = nullptr;
    AppInput *_name = nullptr;
    AppInput *_qty = nullptr;
    AppInput *_unit = nullptr;
    AppInput *_min = nullptr;
    AppInput *_price = nullptr;
    PrimaryButton *_button = nullptr;
};

} // namespace qv::ui
