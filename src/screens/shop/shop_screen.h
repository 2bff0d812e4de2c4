#pragma once

#include "core/database/tables/shop_settings.h"
#include "core/shop/shop_profile.h"
#include "core/state/container.h"
#include "providers/shop_profile_provider.h"
#include "widgets/content_button.h"

#include <QFrame>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace qv::ui {

class AppInput;
class PrimaryButton;

// One picture tile of the profile, 150 px high: the picture at a path (a
// local file or an http(s) address), an add-photo icon with the label when
// there is none, or a broken-image icon and "Image Error" when it cannot
// be loaded.
class ShopImageTile : public ContentButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 150;

    ShopImageTile(state::ProviderContainer &container, const QString &label, QWidget *parent = nullptr);

    void showPath(const QString &path);
    bool showsImage() const { return _showsImage; }

    // For tests.
    bool showsError() const { return _showsError; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showEmpty();
    void showBroken();
    void fitImage();

    state::ProviderContainer &_container;
    QString _label;
    QString _path;
    QImage _image;
    bool _showsImage = false;
    bool _showsError = false;
    QLabel *_picture;
    QWidget *_placeholder;
    QLabel *_icon;
    QLabel *_caption;
    state::Subscription _subscription;
};

// "Shop Profile": the business's name, contacts, currency, receipt texts and
// wallet numbers, its logo and GCash and Maya QR pictures, and the short
// business ID employees sign in with, as text and as a QR code. Fills the
// form from the stored row while the shop name field is empty, so typed text
// survives later updates of the row.
class ShopScreen : public QWidget {
    Q_OBJECT
public:
    // From this window width on the form stands in two columns.
    static constexpr int kTwoColumnsFrom = 800;

    explicit ShopScreen(state::ProviderContainer &container, bool asPage = true, QWidget *parent = nullptr);
    ~ShopScreen() override;

    bool isLoading() const { return _loading; }
    bool isSaving() const { return _saving; }
    bool isTwoColumns() const { return _twoColumns; }
    // What each picture tile holds: the file picked since opening and the
    // stored path (logo, GCash QR, Maya QR).
    const ShopImageChoices &images() const { return _images; }
    ShopImageTile *tile(shop::ShopImage image) const { return _tiles[static_cast<size_t>(image)]; }
    AppInput *field(const QString &objectName) const;

    // A picked file for a picture, as the picker gives it.
    void setPicked(shop::ShopImage image, const QString &file);
    void removeImage(shop::ShopImage image);
    QCoro::Task<> pickImage(shop::ShopImage image, bool camera);
    QCoro::Task<> showImageMenu(shop::ShopImage image);
    QCoro::Task<> save();
    QCoro::Task<> showQrDialog();
    void copyBusinessId();

    // For tests.
    std::optional<QString> shortBusinessId() const { return _shortBusinessId; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply(const state::AsyncValue<std::optional<db::ShopSetting>> &value);
    void fillFields(const db::ShopSetting &row);
    // The nine texts as the fields hold them.
    shop::ShopProfileForm shownForm() const;
    void showTile(shop::ShopImage image);
    void arrange();
    void setSaving(bool saving);
    QCoro::Task<> fetchShortBusinessId();
    QWidget *buildQrSection();
    QWidget *buildBusinessIdCard();

    state::ProviderContainer &_container;
    bool _loading = true;
    bool _saving = false;
    bool _twoColumns = false;
    bool _arranged = false;
    std::optional<QString> _shortBusinessId;
    ShopImageChoices _images;
    // What the form opened with (or last saved), and the stored pictures it
    // showed: a save writes only what differs from them.
    shop::ShopProfileForm _opened;
    shop::ShopImagePaths _openedImages;
    // The JPEG copies made of picked pictures; gone with the screen.
    std::unique_ptr<QTemporaryDir> _pickedCopies;
    int _pickedCount = 0;
    std::array<ShopImageTile *, 3> _tiles{};
    QStackedWidget *_stack;
    QWidget *_form;
    QWidget *_left;
    QWidget *_right;
    QVBoxLayout *_leftColumn;
    QVBoxLayout *_rightColumn;
    QLabel *_logoHint;
    QWidget *_qrSection;
    QWidget *_currencyRow;
    QFrame *_idCard;
    QLabel *_idText;
    AppInput *_shopName;
    AppInput *_address;
    AppInput *_phone;
    AppInput *_currency;
    AppInput *_symbol;
    AppInput *_header;
    AppInput *_footer;
    AppInput *_gcashNumber;
    AppInput *_mayaNumber;
    PrimaryButton *_saveButton;
    std::vector<state::Subscription> _subscriptions;
};

// The business's QR code: the ID in black on white.
class BusinessQrCode : public QWidget {
public:
    BusinessQrCode(QString payload, int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _payload;
};

} // namespace qv::ui
