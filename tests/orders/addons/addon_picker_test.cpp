// The add-on picker over a shop's whole stock: rows only for the items in
// view, every item reachable by scrolling, a change redrawing its own row.
#include "orders/model/orders_fixture.h"

#include "app/root_view.h"
#include "app/splash_screen.h"
#include "core/database/app_database.h"
#include "core/utils/data_paths.h"
#include "core/utils/money_utils.h"
#include "providers/first_screen_provider.h"
#include "screens/orders/new_order_screen.h"
#include "screens/orders/new_order_widgets.h"
#include "widgets/elided_label.h"
#include "widgets/modal_overlay.h"
#include "widgets/navigator.h"
#include "widgets/recycling_list.h"
#include "widgets/style/theme.h"
#include "support/root_view_host.h"
#include "support/screen_harness.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QtEndian>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;
using namespace std::chrono_literals;

namespace {

class AddOnPickerTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        // The rows' borders come from the screen's style rules, as in the program.
        wasDark = Theme::appliedDark();
        Theme::apply(wasDark);
        chooseBranch(branchA);
        seeds.service({.name = QStringLiteral("Pressing"), .price = 5000, .pricingType = QStringLiteral("fixed")});
        navigator = std::make_unique<Navigator>();
        navigator->setHome(new QWidget);
        navigator->resize(1280, 800);
        navigator->show();
    }
    void TearDown() override
    {
        if (ModalOverlay *overlay = ModalOverlay::current(navigator.get()))
            overlay->dismiss();
        navigator->popToHome();
        settle();
        navigator.reset();
        Theme::apply(wasDark);
        OrdersTest::TearDown();
    }

    // `count` stock items of the branch, "Stock item 0000" on, in one write.
    void addStock(int count)
    {
        ASSERT_TRUE(await(database().transaction([&](db::Transaction &tx) {
            for (int i = 0; i < count; ++i) {
                auto item = db::InventoryItemsCompanion::insert(QString::fromLatin1(business),
                                                                QStringLiteral("Stock item %1").arg(i, 4, 10, QLatin1Char('0')));
                item.branchId = std::optional<QString>(branchA);
                item.currentQty = double(20 + i % 80);
                item.unit = QStringLiteral("pc");
                item.sellingPrice = qint64(2500 + i % 50 * 100);
                tx.insert(item);
            }
            return true;
        })));
    }

    NewOrderScreen *openPicker()
    {
        auto *screen = new NewOrderScreen(*container);
        navigator->push(screen);
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        settle();
        EXPECT_TRUE(ScreenDriver::click(driver().find<QWidget>(QStringLiteral("selectAddOnsButton"))));
        return screen;
    }
    ScreenDriver driver() const { return ScreenDriver(navigator.get(), navigator->top()); }
    template <typename W = QWidget>
    W *find(const QString &name)
    {
        return driver().find<W>(name);
    }
    RecyclingList *list() { return driver().dialog()->findChild<RecyclingList *>(); }
    QToolButton *stepperButton(const QString &itemId, const char *which)
    {
        auto *stepper = find<QtyStepper>(QStringLiteral("addOnStepper_") + itemId);
        return stepper ? stepper->findChild<QToolButton *>(QLatin1String(which)) : nullptr;
    }
    // Whether the row of `itemId` is shown and wholly inside the list's view.
    bool inView(const QString &itemId)
    {
        auto *row = find<QWidget>(QStringLiteral("pickerRow_") + itemId);
        if (!row)
            return false;
        QWidget *viewport = list()->viewport();
        return viewport->rect().contains(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size()));
    }

    // Every shown row's detail line ends in its item's price, whole.
    void expectPricesWhole(const NewOrderScreen *screen)
    {
        int rows = 0;
        for (const db::InventoryItem &item : screen->offeredItems()) {
            auto *row = find<QFrame>(QStringLiteral("pickerRow_") + item.id);
            if (!row || !row->visibleRegion().boundingRect().intersects(row->rect()))
                continue;
            ++rows;
            auto *detail = row->findChild<ElidedLabel *>("pickerDetail");
            const QString price = QStringLiteral(" • ") + MoneyUtils::format(item.sellingPrice);
            EXPECT_TRUE(detail->shownText().endsWith(price))
                << detail->shownText().toStdString() << " at " << navigator->width() << " px";
        }
        EXPECT_GT(rows, 3);
    }

    // The file turns out damaged while the program runs, as a disk can
    // leave it: the customers' page overwritten and the file marked
    // changed, so the next read meets it.
    void damageTheDataFile()
    {
        const qint64 pageSize = scalar("PRAGMA page_size");
        const qint64 root = scalar("SELECT rootpage FROM sqlite_master WHERE name = 'customers'");
        settle();
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek((root - 1) * pageSize);
        file.write(QByteArray(int(pageSize), '\xff'));
        // The change counter: a connection keeps its pages only while it stands.
        file.seek(24);
        const quint32 changes = qFromBigEndian<quint32>(file.read(4).constData());
        uchar next[4];
        qToBigEndian<quint32>(changes + 1, next);
        file.seek(24);
        file.write(reinterpret_cast<const char *>(next), 4);
        file.close();
        EXPECT_THROW(sql("SELECT * FROM customers"), std::exception);
    }

    std::unique_ptr<Navigator> navigator;
    bool wasDark = false;
};

TEST_F(AddOnPickerTest, EveryItemOfAThousandsStrongStockIsReachedByScrollingAndCharged)
{
    addStock(3000);
    NewOrderScreen *screen = openPicker();
    const auto &items = screen->offeredItems();
    ASSERT_EQ(items.size(), 3000u);
    RecyclingList *rows = list();
    ASSERT_TRUE(rows);
    EXPECT_LT(rows->pooledRows(), 30) << "rows only for the items in view";
    EXPECT_TRUE(inView(items.front().id));
    EXPECT_EQ(rows->canvas()->height(), rows->count() * (rows->rowHeight() + space::small) - space::small)
        << "the scroll range covers every item from the start";

    // To the last item by scrolling.
    QScrollBar *bar = rows->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    const db::InventoryItem &last = items.back();
    ASSERT_TRUE(inView(last.id));
    EXPECT_FALSE(find(QStringLiteral("pickerRow_") + items.front().id)) << "the first row went to later items";
    auto *row = find<QFrame>(QStringLiteral("pickerRow_") + last.id);
    EXPECT_EQ(row->findChild<ElidedLabel *>("pickerName")->fullText(), last.name);
    EXPECT_EQ(row->findChild<ElidedLabel *>("pickerDetail")->fullText(),
              QStringLiteral("Stock: %1.0 pc • %2").arg(last.currentQty).arg(MoneyUtils::format(last.sellingPrice)));
    EXPECT_EQ(row->property("newOrderPickerRow").toString(), "plain");

    // + charges it and marks its row; the list stays as it is.
    auto *stepper = find<QtyStepper>(QStringLiteral("addOnStepper_") + last.id);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(ScreenDriver::click(stepperButton(last.id, "stepperPlus")));
    EXPECT_EQ(screen->selectedAddOns().quantity(last.id), 2);
    EXPECT_EQ(screen->figures().subtotal, 2 * last.sellingPrice);
    EXPECT_EQ(find<QtyStepper>(QStringLiteral("addOnStepper_") + last.id), stepper);
    EXPECT_EQ(stepper->findChild<QLineEdit *>("stepperField")->text(), "2");
    EXPECT_EQ(row->property("newOrderPickerRow").toString(), "chosen");
    EXPECT_EQ(driver().findAny<QLabel>("addOnName")->text(), last.name + " x2");
    EXPECT_EQ(bar->value(), bar->maximum());

    // − back to none: the row is plain again and the card empty.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(ScreenDriver::click(stepperButton(last.id, "stepperMinus")));
    EXPECT_TRUE(screen->selectedAddOns().isEmpty());
    EXPECT_EQ(screen->figures().subtotal, 0);
    EXPECT_EQ(row->property("newOrderPickerRow").toString(), "plain");
    EXPECT_TRUE(driver().findAny<QLabel>("noAddOnsText"));

    // A chosen item keeps its look when its row comes back into view, on
    // whichever row widget shows it then.
    bar->setValue(0);
    settle();
    ASSERT_TRUE(ScreenDriver::click(stepperButton(items.front().id, "stepperPlus")));
    bar->setValue(bar->maximum() / 2);
    settle();
    bar->setValue(0);
    settle();
    ASSERT_TRUE(inView(items.front().id));
    EXPECT_EQ(find(QStringLiteral("pickerRow_") + items.front().id)->property("newOrderPickerRow").toString(), "chosen");
    EXPECT_EQ(find<QtyStepper>(QStringLiteral("addOnStepper_") + items.front().id)->quantity(), 1);
    EXPECT_EQ(find(QStringLiteral("pickerRow_") + items[1].id)->property("newOrderPickerRow").toString(), "plain");
}

// A box being typed into keeps its row, its item and its text while the
// list scrolls away and back; no other row takes its item's name.
TEST_F(AddOnPickerTest, ARowTypedIntoStaysOnItsItemWhileTheListScrolls)
{
    addStock(1000);
    NewOrderScreen *screen = openPicker();
    const QString first = screen->offeredItems().front().id;
    auto *stepper = find<QtyStepper>(QStringLiteral("addOnStepper_") + first);
    ASSERT_TRUE(stepper);
    auto *field = stepper->findChild<QLineEdit *>("stepperField");
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(ScreenDriver::typeInto(field, "05"));
    EXPECT_EQ(screen->selectedAddOns().quantity(first), 5);
    EXPECT_EQ(find(QStringLiteral("pickerRow_") + first)->property("newOrderPickerRow").toString(), "chosen");

    QScrollBar *bar = list()->verticalScrollBar();
    for (const int at : {bar->maximum(), bar->maximum() / 3, 0}) {
        bar->setValue(at);
        settle();
        EXPECT_EQ(driver().findAny<QtyStepper>(QStringLiteral("addOnStepper_") + first), stepper);
        EXPECT_EQ(field->text(), "05");
        EXPECT_TRUE(field->hasFocus());
        QStringList names;
        for (QWidget *row : list()->canvas()->findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
            if (row->objectName().startsWith("pickerRow_"))
                names << row->objectName();
        }
        EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size()) << names.join(", ").toStdString();
    }
    ASSERT_TRUE(ScreenDriver::typeInto(field, "7", /*append=*/true));
    EXPECT_EQ(screen->selectedAddOns().quantity(first), 57);
}

// The clerk types into a row, switches to another program, and the wheel
// scrolls the picker under the pointer meanwhile: back in the window, the
// box still holds the focus and its item, and the next digit charges it.
TEST_F(AddOnPickerTest, ARowTypedIntoKeepsItsItemWhileAnotherWindowIsActive)
{
    addStock(1000);
    NewOrderScreen *screen = openPicker();
    const QString first = screen->offeredItems().front().id;
    auto *field = find<QtyStepper>(QStringLiteral("addOnStepper_") + first)->findChild<QLineEdit *>("stepperField");
    navigator->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == navigator.get(); }));
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(ScreenDriver::typeInto(field, "05"));
    ASSERT_EQ(screen->selectedAddOns().quantity(first), 5);

    QWidget other;
    other.setObjectName(QStringLiteral("anotherProgram"));
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &other; }));
    ASSERT_EQ(QApplication::focusWidget(), nullptr) << "the application's focus is elsewhere";

    QScrollBar *bar = list()->verticalScrollBar();
    QWidget *viewport = list()->viewport();
    for (int notch = 0; notch < 40 && bar->value() < bar->maximum(); ++notch) {
        const QPointF at = QRectF(viewport->rect()).center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        settle();
    }
    bar->setValue(bar->maximum());
    settle();
    auto *stepper = qobject_cast<QtyStepper *>(field->parentWidget());
    ASSERT_TRUE(stepper);
    EXPECT_EQ(stepper->objectName(), QStringLiteral("addOnStepper_") + first) << "the box keeps its item";
    EXPECT_EQ(stepper->quantity(), 5);

    navigator->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == navigator.get(); }));
    ASSERT_EQ(QApplication::focusWidget(), field) << "the focus comes back to the same box";
    QTest::keyClick(field, Qt::Key_7);
    settle();
    EXPECT_EQ(screen->selectedAddOns().quantity(first), 57);
    EXPECT_EQ(screen->selectedAddOns().entries().size(), 1u) << "no other item was charged";
}

// Tab goes from one item's box to the next item's, the list scrolling
// along and binding rows as it goes; Shift+Tab comes back.
TEST_F(AddOnPickerTest, TabWalksTheItemsInOrder)
{
    addStock(200);
    NewOrderScreen *screen = openPicker();
    const auto &items = screen->offeredItems();
    // From the heading's button, past the list's own stop, to the first item.
    find(QStringLiteral("customAddOnButton"))->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
    }
    const auto focusedItem = [&]() -> QString {
        QWidget *focus = QApplication::focusWidget();
        for (QWidget *w = focus; w; w = w->parentWidget()) {
            if (w->objectName().startsWith("addOnStepper_"))
                return w->objectName().mid(QStringLiteral("addOnStepper_").size());
        }
        return focus ? "not a stepper: " + focus->objectName() : "nothing";
    };
    ASSERT_EQ(focusedItem(), items.front().id);
    const int steps = 40; // past the first screenful
    for (int i = 1; i <= steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        ASSERT_EQ(focusedItem(), items[size_t(i)].id) << "Tab " << i;
        ASSERT_TRUE(inView(items[size_t(i)].id)) << "Tab " << i;
    }
    for (int i = steps - 1; i >= steps - 5; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        settle();
        ASSERT_EQ(focusedItem(), items[size_t(i)].id) << "Shift+Tab to " << i;
    }
}

// A custom add-on comes at the end of the list, chosen; with no stock the
// empty line gives way to it.
TEST_F(AddOnPickerTest, ACustomAddOnJoinsTheEndOfTheList)
{
    for (const int stock : {0, 500}) {
        SCOPED_TRACE(stock);
        addStock(stock);
        NewOrderScreen *screen = openPicker();
        EXPECT_EQ(find(QStringLiteral("noInventoryText")) != nullptr, stock == 0);
        if (stock == 0)
            render(navigator.get(), QStringLiteral("addon-picker-empty"));
        screen->addCustomAddOn(QStringLiteral(" Ironing "), QStringLiteral("50"));
        settle();
        EXPECT_FALSE(find(QStringLiteral("noInventoryText")));
        ASSERT_EQ(list()->count(), stock + 1);
        QScrollBar *bar = list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        const QString id = screen->offeredItems().back().id;
        ASSERT_TRUE(inView(id));
        auto *row = find(QStringLiteral("pickerRow_") + id);
        EXPECT_EQ(row->findChild<ElidedLabel *>("pickerDetail")->fullText(), QStringLiteral("Custom • ₱50.00"));
        EXPECT_EQ(row->findChild<ElidedLabel *>("pickerName")->fullText(), QStringLiteral("Ironing"));
        EXPECT_EQ(row->property("newOrderPickerRow").toString(), "chosen");
        EXPECT_EQ(find<QtyStepper>(QStringLiteral("addOnStepper_") + id)->quantity(), 1);
        ModalOverlay::current(navigator.get())->dismiss();
        navigator->popToHome();
        settle();
    }
}

// The page taken away with the picker open, as the root view takes every
// pushed page away when the data file turns out unusable while the program
// runs: the picker goes with its page, and a scroll or a + on what a user
// could still reach of it touches nothing of the page that went.
TEST_F(AddOnPickerTest, ThePickerGoesWithItsPageWhenTheDataFileTurnsUnusable)
{
    addStock(1000);
    std::unique_ptr<QuorvaneApp> app;
    showRootView(app, *container, QSize(1280, 800));
    const auto home = [&] { return app->navigator()->home()->objectName(); };
    ASSERT_TRUE(waitUntil([&] { return home() == "dashboardScreen"; })) << home().toStdString();

    QPointer<NewOrderScreen> screen(new NewOrderScreen(*container));
    app->navigator()->push(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    settle();
    ScreenDriver driver(app.get(), screen);
    ASSERT_TRUE(ScreenDriver::click(driver.find<QWidget>(QStringLiteral("selectAddOnsButton"))));
    QPointer<RecyclingList> picker(driver.dialog()->findChild<RecyclingList *>());
    ASSERT_TRUE(picker);
    picker->verticalScrollBar()->setValue(picker->verticalScrollBar()->maximum() / 2);
    settle();

    damageTheDataFile();
    ASSERT_TRUE(waitUntil([&] { return home() == "dataFileProblemScreen"; })) << home().toStdString();
    ASSERT_TRUE(waitUntil([&] { return screen.isNull(); })) << "the page went";

    if (picker) {
        QScrollBar *bar = picker->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
    }
    if (picker) {
        for (auto *plus : picker->canvas()->findChildren<QToolButton *>(QStringLiteral("stepperPlus"))) {
            if (plus->isVisible()) {
                ScreenDriver::click(plus);
                break;
            }
        }
    }
    settle();
    EXPECT_TRUE(picker.isNull()) << "the picker went with its page";
    EXPECT_EQ(ModalOverlay::current(app.get()), nullptr);
    EXPECT_EQ(home(), "dataFileProblemScreen");
    app.reset();
    settle();
}

// The picker with chosen and plain rows, a long name among them, in both
// themes, wide and narrow, each price whole even at 360 px.
// QUORVANE_SHOTS_DIR=folder keeps the pictures.
TEST_F(AddOnPickerTest, PickerLooksWideAndNarrowInBothThemes)
{
    seeds.item({.name = QStringLiteral("Anti-bacterial Fabric Conditioner, Sunrise Fresh, 1 Litre Refill Pack"),
                .qty = 12, .price = 18550, .branch = branchA});
    for (const char *name : {"Fabric Softener Sachet", "Laundry Bag, Large", "Stain Remover Pen"})
        seeds.item({.name = QString::fromUtf8(name), .qty = 105, .price = 2500, .branch = branchA}); // "piece"
    addStock(1000);
    NewOrderScreen *screen = openPicker();
    const auto &items = screen->offeredItems();
    screen->setAddOnQuantity(items[0].id, 2);
    screen->setAddOnQuantity(items[2].id, 1);
    screen->addCustomAddOn(QStringLiteral("Stain Guard"), QStringLiteral("50"));
    settle();
    renderLooks(
        "addon-picker",
        [&](const Look &look) -> QWidget * {
            navigator->resize(look.width, 800);
            settle();
            expectPricesWhole(screen);
            return navigator.get();
        },
        {}, {360});
    QScrollBar *bar = list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    renderLooks(
        "addon-picker-end",
        [&](const Look &look) -> QWidget * {
            navigator->resize(look.width, 800);
            settle();
            return navigator.get();
        },
        {}, {360});
}

} // namespace
