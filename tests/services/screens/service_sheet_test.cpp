// The service sheet and the delete confirmation: what a save stores and
// queues, the fields' refusals, an edit that keeps what the sheet does not
// show, and the hard delete.
#include "services_fixture.h"

#include "widgets/common_widgets.h"

#include <QComboBox>
#include <QMenu>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// The helpers act on widgets inside the open dialog. fill sets a field's text directly, and the
// sheet counts as open while a dialog widget named serviceSheet exists.
class ServiceSheetTest : public ServicesTest {
protected:
    AppInput *field(const QString &name) const { return driver().inDialog<AppInput>(name); }
    void fill(const QString &name, const QString &value) { field(name)->setText(value); }
    bool sheetOpen() const { return driver().inDialog<QWidget>(QStringLiteral("serviceSheet")) != nullptr; }

    void openNew()
    {
        ASSERT_TRUE(driver().click(QStringLiteral("addServiceFab")));
        ASSERT_TRUE(sheetOpen());
    }
    // Waits for the card first, since the list loads asynchronously, then clicks it to open the
    // sheet on that service.
    void openEdit(const QString &id)
    {
        ASSERT_TRUE(waitUntil([&] { return card(id) != nullptr; }));
        ASSERT_TRUE(ScreenDriver::click(card(id)));
        ASSERT_TRUE(sheetOpen());
    }
    void save() { ASSERT_TRUE(driver().click(QStringLiteral("saveServiceButton"))); }

    // Parses as ordered_json, so keys keep their stored order when compared with toJson.
    nlohmann::ordered_json payloadOf(const db::SyncQueueData &item)
    {
        return nlohmann::ordered_json::parse(item.payload.toStdString());
    }
};

} // namespace

// With the second branch active, a new service's availability starts on "Branch B" and its type on
// per kg, whose price label carries "/kg". Choosing per item drops the suffix and the minimum
// charge field. The name is trimmed, 19.99 pesos become 1999 centavos and the minimums are zero.
// The row is active and pending, with one CREATE entry whose payload is the whole row.
TEST_F(ServiceSheetTest, AddingStoresAnActiveServiceOfTheActiveBranchAndQueuesIt)
{
    signIn();
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds[1]);
    show();
    openNew();
    EXPECT_EQ(driver().inDialog<QComboBox>(QStringLiteral("availabilityField"))->currentText(), "Branch B");
    EXPECT_EQ(field(QStringLiteral("priceField"))->label(), "Price (/kg)");
    fill(QStringLiteral("serviceNameField"), QStringLiteral("  Comforter  "));
    ASSERT_TRUE(driver().click(QStringLiteral("typeTile_per_item")));
    EXPECT_EQ(field(QStringLiteral("priceField"))->label(), "Price");
    EXPECT_FALSE(driver().find(QStringLiteral("minChargeField")));
    fill(QStringLiteral("priceField"), QStringLiteral("19.99"));
    save();

    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Service added successfully")));
    EXPECT_FALSE(sheetOpen());
    const auto rows = services();
    ASSERT_EQ(rows.size(), 1u);
    const db::ShopService &added = rows.front();
    EXPECT_EQ(added.name, "Comforter");
    EXPECT_EQ(added.price, 1999);
    EXPECT_EQ(added.pricingType, "per_item");
    EXPECT_EQ(added.minCharge, 0);
    EXPECT_EQ(added.minWeight, 0.0);
    EXPECT_EQ(added.branchId, branchIds[1]);
    EXPECT_TRUE(added.isActive);
    EXPECT_EQ(added.syncStatus, "pending");
    const auto items = queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "CREATE");
    EXPECT_EQ(items[0].targetTable, "shop_services");
    EXPECT_EQ(items[0].recordId, added.id);
    EXPECT_EQ(payloadOf(items[0]), added.toJson());
    // The new card appears through the list's own update, without the test reloading the screen.
    EXPECT_TRUE(waitUntil([&] { return card(added.id) != nullptr; }));
}

// Two presses before the sheet closes must still store one row and queue one write. The add case
// runs first and leaves the single row that the edit case opens.
TEST_F(ServiceSheetTest, ADoublePressSavesOnce)
{
    signIn();
    const struct {
        const char *name;
        bool editing;
    } cases[] = {{"add", false}, {"edit", true}};
    show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.editing) {
            ASSERT_EQ(services().size(), 1u);
            openEdit(services().front().id);
        } else {
            openNew();
        }
        fill(QStringLiteral("serviceNameField"), QStringLiteral("Comforter"));
        // An edit that changes nothing writes nothing: change the price.
        fill(QStringLiteral("priceField"), c.editing ? QStringLiteral("300") : QStringLiteral("250"));
        const std::size_t queuedBefore = queued().size();
        // Presses the same button twice, with no wait between the presses.
        QWidget *button = driver().inDialog<QWidget>(QStringLiteral("saveServiceButton"));
        ASSERT_TRUE(ScreenDriver::press(button));
        ASSERT_TRUE(ScreenDriver::press(button));
        ASSERT_TRUE(driver().waitForSnack(c.editing ? QStringLiteral("Service updated")
                                                    : QStringLiteral("Service added successfully")));
        settle();
        EXPECT_FALSE(sheetOpen());
        EXPECT_EQ(services().size(), 1u) << "one row";
        EXPECT_EQ(queued().size(), queuedBefore + 1) << "one queued write";
    }
}

// Each case starts from a sheet with a valid name and price, then spoils one field, so the message
// seen belongs to that field alone. The per-kg default shows both minimum fields. The wording
// differs by field: an unreadable price says "Invalid number", an unreadable weight "Invalid".
// Nothing is stored or queued, and the sheet stays open until it is closed.
TEST_F(ServiceSheetTest, RefusedFieldsWriteNothing)
{
    signIn();
    show();
    struct Case {
        const char *field;
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"serviceNameField", "   ", "Please enter a service name"},
        {"priceField", "", "Required"},
        {"priceField", "abc", "Invalid number"},
        {"priceField", "-5", "Must be 0 or more"},
        {"priceField", "99999999999999999", "Number too large"},
        {"minWeightField", "", "Required"},
        {"minWeightField", "x", "Invalid"},
        {"minWeightField", "-1", "Must be 0 or more"},
        {"minChargeField", "-0.5", "Must be 0 or more"},
        {"minChargeField", "1e400", "Number too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = '" + c.text + "'");
        openNew();
        fill(QStringLiteral("serviceNameField"), QStringLiteral("Wash"));
        fill(QStringLiteral("priceField"), QStringLiteral("40"));
        fill(QString::fromLatin1(c.field), QString::fromLatin1(c.text));
        save();
        EXPECT_TRUE(sheetOpen());
        EXPECT_EQ(field(QString::fromLatin1(c.field))->errorText(), QString::fromLatin1(c.message));
        EXPECT_TRUE(services().empty());
        EXPECT_TRUE(queued().empty());
        // Closes the sheet, so the next case starts from a fresh one.
        ASSERT_TRUE(driver().click(QStringLiteral("closeSheetButton")));
        EXPECT_FALSE(sheetOpen());
    }

    // A minimum hidden by another type is still read, and still refused.
    openNew();
    fill(QStringLiteral("serviceNameField"), QStringLiteral("Wash"));
    fill(QStringLiteral("priceField"), QStringLiteral("40"));
    fill(QStringLiteral("minChargeField"), QStringLiteral("-3"));
    ASSERT_TRUE(driver().click(QStringLiteral("typeTile_fixed")));
    save();
    // With its field hidden, the error shows as a snack, prefixed by the field's label "Min
    // Charge".
    EXPECT_EQ(snack(), "Min Charge: Must be 0 or more");
    EXPECT_TRUE(services().empty());
}

// The row starts synced and global, with a duration and a category that the sheet does not show.
// Switching only the type to fixed keeps every other column and marks the row pending. It queues
// one UPDATE whose payload holds the id, the business id and the new pricingType, three keys in
// all.
TEST_F(ServiceSheetTest, EditingWritesAndSendsOnlyWhatTheSheetChanged)
{
    signIn();
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds[0]);
    const QString id = addService({.name = QStringLiteral("Wash"),
                                   .price = 1999,
                                   .pricingType = QStringLiteral("per_kg"),
                                   .minCharge = 15000,
                                   .minWeight = 5,
                                   .estimatedDuration = QStringLiteral("2 days"),
                                   .category = QStringLiteral("laundry"),
                                   .syncStatus = QStringLiteral("synced")});
    show();
    openEdit(id);
    EXPECT_EQ(driver().textOf(QStringLiteral("serviceSheetTitle")), "Edit Service");
    // A global service opens on its own availability, not the active branch.
    EXPECT_EQ(driver().inDialog<QComboBox>(QStringLiteral("availabilityField"))->currentText(), "Global (All Branches)");
    // Stored centavos show as pesos with two places (1999 as 19.99, 15000 as 150.00), and the
    // weight shows as plainWeightText writes it.
    EXPECT_EQ(field(QStringLiteral("priceField"))->text(), "19.99");
    EXPECT_EQ(field(QStringLiteral("minChargeField"))->text(), "150.00");
    EXPECT_EQ(field(QStringLiteral("minWeightField"))->text(), "5.0");
    ASSERT_TRUE(driver().click(QStringLiteral("typeTile_fixed")));
    save();

    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Service updated")));
    const std::optional<db::ShopService> row = stored(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->branchId, std::nullopt);
    EXPECT_EQ(row->price, 1999);
    EXPECT_EQ(row->pricingType, "fixed");
    EXPECT_EQ(row->minCharge, 15000);
    EXPECT_EQ(row->minWeight, 5.0);
    EXPECT_EQ(row->estimatedDuration, "2 days");
    EXPECT_EQ(row->category, "laundry");
    EXPECT_TRUE(row->isActive);
    EXPECT_EQ(row->syncStatus, "pending");
    const auto items = queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "UPDATE");
    // Only what the sheet changed travels, so another computer's change of
    // the other fields stands.
    const auto payload = payloadOf(items[0]);
    EXPECT_EQ(payload.size(), 3u) << payload.dump();
    EXPECT_EQ(payload["id"], id.toStdString());
    EXPECT_EQ(payload["pricingType"], "fixed");
    EXPECT_TRUE(payload.contains("businessId"));
    ASSERT_TRUE(waitUntil([&] { return card(id) != nullptr; }));
    // The minimum tag still shows the stored minimums after the type becomes fixed.
    EXPECT_EQ(card(id)->findChild<QLabel *>(QStringLiteral("serviceMinimumTag"))->text(),
              QString::fromUtf8("Min 5.0kg: ₱150.00"));
    EXPECT_EQ(card(id)->findChild<QLabel *>(QStringLiteral("serviceTypeTag"))->text(), "Fixed");

    // Choosing a branch moves it there.
    openEdit(id);
    auto *availability = driver().inDialog<QComboBox>(QStringLiteral("availabilityField"));
    availability->setCurrentIndex(availability->findText(QStringLiteral("Branch B")));
    save();
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Service updated")));
    EXPECT_EQ(stored(id)->branchId, branchIds[1]);
    // The first branch is active, so once the row moves to Branch B its card leaves the list.
    ASSERT_TRUE(waitUntil([&] { return card(id) == nullptr; })); // not offered in the active branch
}

// Two services let the test see that only the deleted one goes. The delete is asked for twice:
// from the card menu, where it is cancelled, and from the sheet, where it is confirmed. The
// confirmed delete removes the row itself and queues one DELETE whose payload is the row as it
// stood.
TEST_F(ServiceSheetTest, DeletingRemovesTheRowForGoodAndQueuesItAsHeld)
{
    signIn();
    const QString keep = addService({.name = QStringLiteral("Iron")});
    const QString id = addService({.name = QStringLiteral("Wash"), .category = QStringLiteral("laundry")});
    // Read before deleting, since the row no longer exists when the queued payload is compared.
    const db::ShopService before = *stored(id);
    ServicesScreen *screen = show();

    // The card's menu asks first; cancelling keeps the service.
    ASSERT_TRUE(waitUntil([&] { return card(id) != nullptr; }));
    ASSERT_TRUE(ScreenDriver::click(card(id)->findChild<QToolButton *>(QStringLiteral("serviceMenuButton"))));
    auto *menu = screen->findChild<QMenu *>(QStringLiteral("serviceMenu"));
    ASSERT_TRUE(menu);
    // Finds the entry by its shown text "Delete".
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Delete"))
            action->trigger();
    settle();
    ASSERT_TRUE(driver().inDialog<QWidget>(QStringLiteral("deleteServiceDialog")));
    EXPECT_TRUE(driver().findByText<QLabel>(QStringLiteral(
        "Are you sure you want to delete \"Wash\"? This action cannot be undone and may affect existing orders "
        "that reference this service.")));
    ASSERT_TRUE(driver().click(QStringLiteral("cancelButton")));
    EXPECT_TRUE(stored(id));

    // The sheet's Delete closes the sheet and asks again.
    openEdit(id);
    ASSERT_TRUE(driver().click(QStringLiteral("deleteServiceButton")));
    // The sheet closes before the confirmation is answered.
    EXPECT_FALSE(sheetOpen());
    ASSERT_TRUE(driver().click(QStringLiteral("deleteButton")));
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Wash deleted")));
    EXPECT_FALSE(stored(id));
    EXPECT_TRUE(stored(keep));
    const auto items = queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "DELETE");
    EXPECT_EQ(items[0].recordId, id);
    EXPECT_EQ(payloadOf(items[0]), before.toJson());
    // Waits for the list to update itself down to the kept service.
    EXPECT_TRUE(waitUntil([&] { return screen->shownServiceIds() == QStringList{keep}; }));
}

// SQLite triggers abort every insert into and delete from shop_services with "disk is full"; they
// are made after the screen has loaded. A failed add closes the sheet with a snack that starts
// "Error: " and holds the database message. A failed delete keeps the row, and the empty queue
// shows that neither failure leaves a queued write.
TEST_F(ServiceSheetTest, FailedWritesSayWhy)
{
    signIn();
    const QString id = addService({.name = QStringLiteral("Wash")});
    show();
    await(database().customSelect(QStringLiteral(
        "CREATE TRIGGER refuse_services BEFORE DELETE ON shop_services BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    await(database().customSelect(QStringLiteral(
        "CREATE TRIGGER refuse_new_services BEFORE INSERT ON shop_services BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));

    openNew();
    fill(QStringLiteral("serviceNameField"), QStringLiteral("Dry"));
    fill(QStringLiteral("priceField"), QStringLiteral("10"));
    save();
    ASSERT_TRUE(driver().waitForSnackStarting(QStringLiteral("Error: ")));
    EXPECT_TRUE(snack().contains(QStringLiteral("disk is full")));
    EXPECT_FALSE(sheetOpen());

    // The row stored before the triggers opens as usual; only its delete is refused.
    openEdit(id);
    ASSERT_TRUE(driver().click(QStringLiteral("deleteServiceButton")));
    ASSERT_TRUE(driver().click(QStringLiteral("deleteButton")));
    ASSERT_TRUE(driver().waitForSnackStarting(QStringLiteral("Delete failed: ")));
    EXPECT_TRUE(stored(id));
    EXPECT_TRUE(queued().empty());
}
