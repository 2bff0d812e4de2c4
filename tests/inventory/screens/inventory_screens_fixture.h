#pragma once

#include "inventory/inventory_fixture.h"

#include "providers/photo_picker_provider.h"
#include "screens/inventory/adjust_stock_sheet.h"
#include "screens/inventory/inventory_detail_screen.h"
#include "screens/inventory/inventory_item_sheet.h"
#include "screens/inventory/inventory_list_screen.h"
#include "widgets/app_bar.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace qv::test {

using ui::AdjustStockSheet;
using ui::InventoryDetailScreen;
using ui::InventoryItemSheet;
using ui::InventoryListScreen;

// Hands the sheet the file chosen in advance (none: cancelled), and the
// camera's shot where it has a camera.
class ChosenPhoto : public PhotoPicker {
public:
    QCoro::Task<std::optional<QString>> pickImage() override
    {
        std::optional<QString> chosen = file; // co_return of a member would move it out
        co_return chosen;
    }
    bool hasCamera() const override { return camera; }
    QCoro::Task<std::optional<QString>> takePhoto() override
    {
        std::optional<QString> taken = shot;
        co_return taken;
    }
    std::optional<QString> file;
    bool camera = false;
    std::optional<QString> shot;
};

// The stock screens over a signed-in shop, photos picked by a stand-in.
class InventoryScreensTest : public InventoryTest {
protected:
    QString signInShop(const QString &role = QStringLiteral("owner"), int branches = 1)
    {
        const QString id = signInWith(role, branches);
        usePhotoPicker(*container, picker);
        return id;
    }

    // The branch the list shows, when one is active (items of no branch are
    // then left out).
    std::optional<QString> shownBranch() const
    {
        const QString active = container->read(activeBranchProvider).activeBranchId;
        return active.isEmpty() ? std::nullopt : std::optional<QString>(active);
    }

    InventoryListScreen *showList(int width = 1280, int height = 800)
    {
        auto *screen = host(new InventoryListScreen(*container), width, height);
        EXPECT_TRUE(waitUntil([&] { return !showsSpinner(screen); }));
        return screen;
    }

    InventoryDetailScreen *showDetail(const QString &itemId, int width = 1280)
    {
        auto *screen = host(new InventoryDetailScreen(*container, itemId), width, 800);
        EXPECT_TRUE(waitUntil([&] { return !showsSpinner(screen); }));
        return screen;
    }

    // The shown tile of an item.
    QAbstractButton *tile(const QString &itemId) const
    {
        for (auto *t : navigator->findChildren<QAbstractButton *>(QStringLiteral("inventoryTile")))
            if (t->property("itemId").toString() == itemId && t->isVisible())
                return t;
        return nullptr;
    }

    QString textIn(QWidget *root, const QString &name) const
    {
        QWidget *w = root ? root->findChild<QWidget *>(name) : nullptr;
        return w ? ScreenDriver::textOf(w) : QString();
    }

    template <typename Sheet>
    Sheet *openSheet() const
    {
        Sheet *sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (sheet = navigator->window()->findChild<Sheet *>()) != nullptr; }));
        return sheet;
    }

    std::shared_ptr<ChosenPhoto> picker = std::make_shared<ChosenPhoto>();
};

} // namespace qv::test
