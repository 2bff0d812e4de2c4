#pragma once

#include "customers/customers_fixture.h"

#include "core/utils/data_paths.h"
#include "providers/photo_picker_provider.h"
#include "providers/shop_profile_provider.h"
#include "screens/shop/shop_screen.h"

#include <QImage>
#include <QTemporaryDir>

namespace qv::test {

using ui::ShopScreen;
using shop::ShopImage;

// Hands the screen the picture chosen in advance (none: cancelled).
class PickedPicture : public PhotoPicker {
public:
    QCoro::Task<std::optional<QString>> pickImage() override
    {
        std::optional<QString> chosen = file; // co_return of a member would move it out
        co_return chosen;
    }
    std::optional<QString> file;
};

// A shop signed in offline (a local user) or in the cloud (an owner
// account on the stand-in backend), pictures picked by a stand-in, and the
// shop profile screen over it.
class ShopTest : public CustomersTest {
protected:
    QString signInOffline(const QString &role = QStringLiteral("owner"))
    {
        signInWith(role, 1);
        usePhotoPicker(*container, picker);
        return business;
    }

    // An owner signed in to a cloud business whose id is the account's id
    // and whose short ID on the backend is `shortId`.
    QString signInCloudOwner(const QString &shortId = QStringLiteral("SHOP01"))
    {
        business = FrameTest::signInCloudOwner(shortId);
        usePhotoPicker(*container, picker);
        return business;
    }

    ShopScreen *showShop(int width = 1280, int height = 900)
    {
        auto *shown = host(new ShopScreen(*container), width, height);
        EXPECT_TRUE(waitUntil([&] { return !shown->isLoading(); }));
        return shown;
    }

    ShopScreen *screen() const { return qobject_cast<ShopScreen *>(navigator->home()); }

    std::optional<db::ShopSetting> stored() { return await(database().getShopSettings(business)); }

    // A small picture file of one colour in the test's pictures folder.
    QString picture(const QString &name, const QColor &colour = Qt::darkCyan)
    {
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = pictures.filePath(name);
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }

    // Picks `file` for a picture through the tile's menu; the screen holds
    // the JPEG copy it makes of it.
    void pickThroughMenu(ShopImage image, const QString &file)
    {
        const QString before = screen()->images()[size_t(image)].picked;
        picker->file = file;
        ASSERT_TRUE(driver().click(screen()->tile(image)));
        ASSERT_TRUE(waitUntil([&] { return driver().inDialog(QStringLiteral("chooseFromGallery")) != nullptr; }));
        ASSERT_TRUE(driver().click(QStringLiteral("chooseFromGallery")));
        ASSERT_TRUE(waitUntil([&] {
            const QString picked = screen()->images()[size_t(image)].picked;
            return !picked.isEmpty() && picked != before;
        }));
    }

    // Presses save and waits for the saving to end.
    void saveShop()
    {
        ASSERT_TRUE(driver().click(QStringLiteral("saveShopButton")));
        ASSERT_TRUE(waitUntil([&] { return !screen()->isSaving(); }));
    }

    std::vector<Queued> shopQueue()
    {
        std::vector<Queued> items;
        for (const Queued &item : queue())
            if (item.table == QLatin1String("shop_settings"))
                items.push_back(item);
        return items;
    }

    QTemporaryDir pictures;
    std::shared_ptr<PickedPicture> picker = std::make_shared<PickedPicture>();
};

} // namespace qv::test
