// The customer details sheet: its figures and history, editing, deleting
// and repeating an order; and the QR dialog it opens: the code, printing
// and sharing.
#include "customers_screens_fixture.h"

#include "core/utils/qr_codes.h"
#include "widgets/common_widgets.h"
#include "widgets/elided_label.h"
#include "widgets/style/palette.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// Adds readers for the history cards and labels of the customer details sheet.
class CustomerDetailsTest : public CustomerScreensTest {
protected:
    QWidget *historyCard(const QString &orderId) const
    {
        // A card is matched by its orderId property and must be visible, so a card that exists but
        // is not shown is skipped.
        for (QWidget *card : navigator->findChildren<QWidget *>(QStringLiteral("orderHistoryCard")))
            if (card->property("orderId").toString() == orderId && card->isVisible())
                return card;
        return nullptr;
    }
    QString cardText(const QString &orderId, const QString &name) const
    {
        QWidget *card = historyCard(orderId);
        // Returns a marker text for a missing card, so a missing card cannot pass as an empty
        // label.
        if (!card)
            return QStringLiteral("<no card>");
        // The full text of an elided label is compared, so a long value is not judged by its
        // cut-down look.
        if (auto *elided = card->findChild<ElidedLabel *>(name))
            return elided->fullText();
        // A missing label reads as empty text, the same as a label with no text.
        auto *label = card->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }
    QString sheetText(const QString &name) const
    {
        auto *label = navigator->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }
};

TEST_F(CustomerDetailsTest, FiguresAndHistoryCoverEveryBranchAndStatus)
{
    signInShop(QStringLiteral("owner"), 2);
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds[0]);
    const QString ana = seeds.customer({.name = QStringLiteral("ana reyes"), .business = business});
    // Each order is created one day after the one before, which fixes the newest-first order of
    // the history.
    const QDateTime day(QDate(2026, 3, 2), QTime(8, 0));
    struct Row {
        const char *name;
        ScreenOrder order;
        std::optional<QDateTime> released;
        QString pill;
        QString releaseLine;
    };
    // Every order totals 200.00. The pill follows the balance: a full balance with nothing paid is
    // Unpaid, part of it is Partial, and zero or below is Paid. Only the cancelled order without a
    // release has no release line.
    const std::vector<Row> rows{
        {"open, nothing paid", {.customerId = ana, .balance = 10000, .createdAt = day}, {}, "Unpaid", "Released: Pending"},
        {"cancelled without a release",
         {.customerId = ana, .status = QStringLiteral("cancelled"), .balance = 4000, .createdAt = day.addDays(1)},
         {}, "Partial", QString()},
        {"cancelled after a release",
         {.customerId = ana, .status = QStringLiteral("cancelled"), .createdAt = day.addDays(2)},
         QDateTime(QDate(2026, 3, 9), QTime(12, 0)), "Paid", "Released: Mar 09, 2026"},
        {"overpaid in another branch",
         {.branchId = branchIds[1], .customerId = ana, .status = QStringLiteral("completed"), .balance = -500,
          .createdAt = day.addDays(3)},
         {}, "Paid", "Released: Pending"},
    };
    std::vector<QString> ids;
    for (const Row &r : rows) {
        ids.push_back(addOrder(r.order));
        // A release date is written onto the stored order after it is created.
        if (r.released) {
            db::OrdersCompanion release;
            release.releaseDate = std::optional<QDateTime>(*r.released);
            await(database().update(release, database().orders().id.eq(ids.back())));
        }
    }
    // Nothing paid on the first order: the seeds pay total minus balance.
    db::OrdersCompanion nothingPaid;
    nothingPaid.amountPaid = qint64(0);
    await(database().update(nothingPaid, database().orders().id.eq(ids[0])));

    CustomerListScreen *screen = showList();
    ASSERT_TRUE(waitUntil([&] { return tile(ana) != nullptr; }));
    // The tile on the list shows 100.00, not the sheet's figure.
    EXPECT_EQ(tile(ana)->findChild<QLabel *>(QStringLiteral("customerUnpaidPill"))->text(), QString::fromUtf8("₱100.00"));
    CustomerDetailsSheet *sheet = openDetails(screen, ana);
    ASSERT_TRUE(sheet);

    EXPECT_EQ(sheetText(QStringLiteral("statOrders")), "4");
    // Unpaid is the sum of the balances: 100 + 40 + 0 − 5 = 135.00. Cancelled and other-branch
    // orders count, and the overpayment lowers the sum.
    EXPECT_EQ(sheetText(QStringLiteral("statUnpaid")), QString::fromUtf8("₱135.00"));
    // Spent is the sum of the amounts paid: 0 + 160 + 200 + 205 = 565.00.
    EXPECT_EQ(sheetText(QStringLiteral("statSpent")), QString::fromUtf8("₱565.00"));
    // The avatar shows the name's first letter in upper case, though the name is stored in lower
    // case.
    EXPECT_EQ(sheetText(QStringLiteral("detailsAvatar")), "A");
    EXPECT_EQ(sheetText(QStringLiteral("detailsName")), "ana reyes");
    // A customer with no phone or address gets no label for either.
    EXPECT_EQ(navigator->findChild<QLabel *>(QStringLiteral("detailsPhone")), nullptr);
    EXPECT_EQ(navigator->findChild<QLabel *>(QStringLiteral("detailsAddress")), nullptr);
    // Newest first: the order created last comes first in the list.
    EXPECT_EQ(sheet->shownOrderIds(), (QStringList{ids[3], ids[2], ids[1], ids[0]}));

    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        ASSERT_TRUE(waitUntil([&] { return historyCard(ids[i]) != nullptr; }));
        EXPECT_EQ(cardText(ids[i], QStringLiteral("paymentPill")), rows[i].pill);
        EXPECT_EQ(cardText(ids[i], QStringLiteral("historyReleased")), rows[i].releaseLine);
        EXPECT_EQ(cardText(ids[i], QStringLiteral("historyTotal")), QString::fromUtf8("₱200.00"));
    }
    EXPECT_EQ(cardText(ids[0], QStringLiteral("historyOrdered")), "Ordered: Mar 02, 2026");

    // Tapping a card closes the sheet and opens the order.
    click(qobject_cast<QAbstractButton *>(historyCard(ids[1])));
    EXPECT_TRUE(waitUntil([&] { return navigator->findChild<CustomerDetailsSheet *>() == nullptr; }));
    // Opening an order from the history replaces the sheet with the order's detail screen.
    EXPECT_EQ(top()->property("screenName").toString(), "OrderDetailScreen");
}

// The sheet's menu opens inside the window, though its button sits at the
// window's right edge on a narrow one.
TEST_F(CustomerDetailsTest, TheMenuOpensInsideTheWindow)
{
    signInShop();
    const QString ana = seeds.customer({.name = QStringLiteral("Ana"), .business = business});
    // The sheet is opened once for each width, and the menu's place is checked at each.
    for (const int width : {360, 500, 1280}) {
        SCOPED_TRACE(width);
        CustomerDetailsSheet *sheet = openDetails(showList(width), ana);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(driver().click(QStringLiteral("customerMenuButton")));
        auto *menu = sheet->findChild<QMenu *>();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        EXPECT_TRUE(insideWindow(menu, &*navigator));
        // The menu is closed and the event loop settled before the next width, so an old menu is
        // not found again.
        menu->close();
        settle();
    }
}

TEST_F(CustomerDetailsTest, EditingShowsTheNewValuesAndDeletingUnlists)
{
    signInShop();
    const QString ana = seeds.customer({.name = QStringLiteral("Ana"), .phone = QStringLiteral("0917"),
                                        .address = QStringLiteral("Rizal St."), .business = business});
    CustomerListScreen *screen = showList();
    CustomerDetailsSheet *sheet = openDetails(screen, ana);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheetText(QStringLiteral("detailsPhone")), "0917");
    // A customer with no orders shows the empty-history text in the sheet.
    EXPECT_EQ(driver().inDialog(QStringLiteral("noPreviousOrders")) != nullptr, true);

    sheet->findChild<QAction *>(QStringLiteral("editCustomerAction"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return driver().inDialog(QStringLiteral("customerFormSheet")) != nullptr; }));
    EXPECT_EQ(driver().inDialog<AppInput>(QStringLiteral("customerPhoneField"))->text(), "0917");
    // Padded with spaces, so the edit has to trim the name before it is saved and shown.
    ASSERT_TRUE(driver().type(QStringLiteral("customerNameField"), QStringLiteral(" Ana Cruz ")));
    // A blank address is saved as empty text and takes the address label off the sheet.
    ASSERT_TRUE(driver().type(QStringLiteral("customerAddressField"), QStringLiteral(" ")));
    ASSERT_TRUE(driver().click(QStringLiteral("customerSaveButton")));
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Customer updated successfully")));
    ASSERT_TRUE(waitUntil([&] { return sheetText(QStringLiteral("detailsName")) == QStringLiteral("Ana Cruz"); }));
    EXPECT_EQ(navigator->findChild<QLabel *>(QStringLiteral("detailsAddress")), nullptr) << "a blank address";
    EXPECT_EQ(storedCustomer(ana)->address, std::optional<QString>(QString()));
    EXPECT_TRUE(waitUntil([&] {
        return tile(ana) && tile(ana)->findChild<ElidedLabel *>(QStringLiteral("customerName"))->fullText() == "Ana Cruz";
    }));

    // The sheet is looked up again after the edit, not reused from the earlier pointer.
    sheet = navigator->findChild<CustomerDetailsSheet *>();
    ASSERT_TRUE(sheet);
    sheet->findChild<QAction *>(QStringLiteral("deleteCustomerAction"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return driver().inDialog(QStringLiteral("confirmDialog")) != nullptr
                                    || driver().findByText<QAbstractButton>(QStringLiteral("Delete")); }));
    // The confirmation names the customer by the edited name.
    EXPECT_TRUE(driver().findByText<QLabel>(
        QStringLiteral("Are you sure you want to delete Ana Cruz? This cannot be undone.")));
    ASSERT_TRUE(driver().click(QStringLiteral("Delete")));
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Customer deleted successfully")));
    EXPECT_TRUE(waitUntil([&] { return navigator->findChild<CustomerDetailsSheet *>() == nullptr; }))
        << "the sheet closes";
    EXPECT_TRUE(waitUntil([&] { return screen->shownCustomerIds().isEmpty(); }));
    // The delete is queued last.
    EXPECT_EQ(queue().back().operation, "DELETE");
}

TEST_F(CustomerDetailsTest, RepeatingAnOrderOfflineUsesTheLocalUser)
{
    signInShop();
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds[0]);
    // No online user is present, so the repeated order has to be created by the local user.
    ASSERT_FALSE(authState().currentUser) << "an offline sign-in";
    const QString ana = seeds.customer({.name = QStringLiteral("Ana"), .business = business});
    const QString past = addOrder({.customerId = ana, .balance = 0});
    CustomerListScreen *screen = showList();
    CustomerDetailsSheet *sheet = openDetails(screen, ana);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return historyCard(past) != nullptr; }));

    // Cancelling writes nothing.
    click(historyCard(past)->findChild<QToolButton *>(QStringLiteral("repeatButton")));
    ASSERT_TRUE(driver().findByText<QLabel>(QStringLiteral("Repeat Previous Order?")));
    EXPECT_TRUE(driver().findByText<QLabel>(QString::fromUtf8(
        "This will create a new order for ₱200.00. You can adjust the payment on the next screen.")));
    ASSERT_TRUE(driver().click(QStringLiteral("Cancel")));
    // Cancelling the confirmation leaves the history with one order.
    EXPECT_EQ(sheet->shownOrderIds().size(), 1);

    click(historyCard(past)->findChild<QToolButton *>(QStringLiteral("repeatButton")));
    ASSERT_TRUE(driver().click(QStringLiteral("Create")));
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Order repeated successfully")));
    EXPECT_TRUE(waitUntil([&] { return navigator->findChild<CustomerDetailsSheet *>() == nullptr; }))
        << "the sheet closes";
    const auto history = settledValue(customerOrdersProvider(ana));
    ASSERT_EQ(history.size(), 2u);
    const db::Order &repeated = history.front();
    EXPECT_NE(repeated.id, past);
    // The creator of the new order is the local user's id.
    EXPECT_EQ(repeated.createdBy, userId);
    // The repeat opens with its whole 200.00 total still owed, and the payment is left to the next
    // screen.
    EXPECT_EQ(repeated.balance, 20000);
}

TEST_F(CustomerDetailsTest, AFailedRepeatShowsARedSnackBar)
{
    signInShop();
    const QString ana = seeds.customer({.name = QStringLiteral("Ana"), .business = business});
    const QString past = addOrder({.customerId = ana});
    CustomerListScreen *screen = showList();
    CustomerDetailsSheet *sheet = openDetails(screen, ana);
    ASSERT_TRUE(sheet);
    // A trigger that aborts every insert into orders, so the repeat fails at the database.
    await(database().customSelect(QStringLiteral(
        "CREATE TRIGGER refuse_orders BEFORE INSERT ON orders BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    ASSERT_TRUE(waitUntil([&] { return historyCard(past) != nullptr; }));
    click(historyCard(past)->findChild<QToolButton *>(QStringLiteral("repeatButton")));
    ASSERT_TRUE(driver().click(QStringLiteral("Create")));
    ASSERT_TRUE(driver().waitForSnackStarting(QStringLiteral("Failed to repeat order: ")));
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    // On a failed repeat the sheet stays open, while a successful one closes it.
    EXPECT_NE(navigator->findChild<CustomerDetailsSheet *>(), nullptr) << "the sheet stays open";
}

// With no branch left to take it, the repeat is refused before it is asked
// for, and nothing is written.
TEST_F(CustomerDetailsTest, NoRepeatIsTakenWithoutABranch)
{
    signInShop();
    const QString ana = seeds.customer({.name = QStringLiteral("Ana"), .business = business});
    const QString past = addOrder({.customerId = ana});
    db::BranchesCompanion gone;
    gone.isDeleted = true;
    // Every branch of the business is marked deleted, and the active branch is reset below so none
    // stays chosen.
    await(database().update(gone, database().branches().businessId.eq(business)));
    container->notifier(activeBranchProvider)->reset();
    CustomerListScreen *screen = showList();
    CustomerDetailsSheet *sheet = openDetails(screen, ana);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return historyCard(past) != nullptr; }));
    click(historyCard(past)->findChild<QToolButton *>(QStringLiteral("repeatButton")));
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Please create or choose a branch first.")));
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    // The confirmation never opens, and the history still holds only the one order.
    EXPECT_FALSE(driver().findByText<QLabel>(QStringLiteral("Repeat Previous Order?"))) << "not asked";
    EXPECT_EQ(settledValue(customerOrdersProvider(ana)).size(), 1u);
}

class CustomerQrTest : public CustomerScreensTest {
protected:
    // Hosts a plain page 1280 by 800 and opens the dialog on it, after which the dialog can be
    // found.
    CustomerQrDialog *showQr(const db::Customer &customer)
    {
        auto *page = host(new QWidget, 1280, 800);
        CustomerQrDialog::open(page, *container, customer);
        settle();
        return qrDialog();
    }
    // Builds a customer that is never stored, with a fixed id and an optional phone.
    db::Customer customerNamed(const QString &name, const std::optional<QString> &phone = {})
    {
        db::Customer c;
        c.id = QStringLiteral("c-1");
        c.businessId = business;
        c.name = name;
        c.phone = phone;
        return c;
    }
};

TEST_F(CustomerQrTest, TheCodeHoldsTheNameUnchanged)
{
    signInShop();
    // The names include doubled inner spaces, a trailing space, accented letters and non-Latin
    // text, and each must come back exactly.
    const std::vector<QString> names{
        QStringLiteral("Juan Dela Cruz"),
        QStringLiteral("Señora Peña"),
        QStringLiteral("José  Rizal "),
        QStringLiteral("Ñoño's Laundry & Co. — 洗濯"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        CustomerQrDialog *dialog = showQr(customerNamed(name));
        ASSERT_TRUE(dialog);
        const QImage card = dialog->cardImage();
        // The rendered card image is decoded, and must hold exactly the name.
        EXPECT_EQ(decodeQr(card), std::optional<QString>(name));
        auto *code = dialog->findChild<QWidget *>(QStringLiteral("customerQrCode"));
        ASSERT_TRUE(code);
        // The code widget is a fixed 250 by 250.
        EXPECT_EQ(code->size(), QSize(250, 250));
        const QImage codeImage = code->grab().toImage();
        // The pixel two in from the corner lies inside a finder pattern, so it must have the
        // code's dark colour.
        EXPECT_EQ(codeImage.pixelColor(2, 2), QColor::fromRgba(colors::customerQr)) << "a finder pattern's corner";
        // The hosted page is dropped and the loop settled before the next name, so only one dialog
        // exists at a time.
        navigator.reset();
        settle();
    }
}

TEST_F(CustomerQrTest, ThePhoneShowsOnlyWhenItIsNotEmpty)
{
    signInShop();
    // A real phone shows, while an empty text and a missing phone both hide the label.
    const std::vector<std::pair<std::optional<QString>, bool>> cases{
        {QStringLiteral("0917 555 0101"), true}, {QString(), false}, {std::nullopt, false}};
    for (const auto &[phone, shown] : cases) {
        CustomerQrDialog *dialog = showQr(customerNamed(QStringLiteral("Ana"), phone));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("customerQrPhone")) != nullptr, shown);
        navigator.reset();
        settle();
    }
}

TEST_F(CustomerQrTest, PrintingReportsEachOutcome)
{
    signInShop();
    struct Case {
        const char *name;
        PrintOutcome answer;
        std::optional<QString> failure;
        QString snack;
        SnackKind kind;
    };
    // A failure text wins over a printed answer and turns the result into an error snack.
    const std::vector<Case> cases{
        {"printed", PrintOutcome::printed, {}, QStringLiteral("QR Code sent to printer"), SnackKind::success},
        {"cancelled", PrintOutcome::cancelled, {}, QStringLiteral("Print cancelled"), SnackKind::neutral},
        {"failed", PrintOutcome::printed, QStringLiteral("paper jam"), QStringLiteral("Printing failed: paper jam"),
         SnackKind::error},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        printer->answer = c.answer;
        printer->failure = c.failure;
        CustomerQrDialog *dialog = showQr(customerNamed(QStringLiteral("Ana")));
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(driver().click(QStringLiteral("qrPrint")));
        ASSERT_TRUE(driver().waitForSnack(c.snack));
        EXPECT_EQ(driver().snackKind(), c.kind);
        // Whatever the outcome, the dialog leaves its printing state and the print button works
        // again.
        EXPECT_FALSE(dialog->isPrinting());
        EXPECT_TRUE(driver().find(QStringLiteral("qrPrint"))->isEnabled());
        navigator.reset();
        settle();
    }
    // Every case reached the printer, the cancelled and failed ones included, so there is one
    // document per case.
    ASSERT_EQ(printer->documents.size(), cases.size());
}

TEST_F(CustomerQrTest, ASecondPrintWhilePrintingDoesNothing)
{
    signInShop();
    state::Completer<bool> gate;
    // The print is held open until the gate completes, so a second request arrives while the first
    // is still running.
    printer->hold = gate;
    CustomerQrDialog *dialog = showQr(customerNamed(QStringLiteral("Ana")));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(driver().click(QStringLiteral("qrPrint")));
    ASSERT_TRUE(waitUntil([&] { return printer->documents.size() == 1; }));
    EXPECT_TRUE(dialog->isPrinting());
    // Both a click and a direct call while printing are ignored.
    driver().click(QStringLiteral("qrPrint"));
    dialog->printQrCode();
    settle();
    EXPECT_EQ(printer->documents.size(), 1u);
    // Releasing the gate finishes the first print with its success snack.
    gate.complete(true);
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("QR Code sent to printer")));
}

TEST_F(CustomerQrTest, SharingWritesOneFileAndOffersTheDesktopWays)
{
    signInShop();
    CustomerQrDialog *dialog = showQr(customerNamed(QStringLiteral("Señora Peña"), QStringLiteral("0917")));
    ASSERT_TRUE(dialog);
    const QString file = QDir(shareDir.path()).filePath(QStringLiteral("customer_qr.png"));

    // Sharing twice writes to the same file name, so the folder must still hold a single file
    // after the second round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(driver().click(QStringLiteral("qrShare")));
        ASSERT_TRUE(waitUntil([&] { return driver().inDialog(QStringLiteral("shareDialog")) != nullptr; }));
        EXPECT_EQ(driver().textOf(QStringLiteral("shareText")),
                  "Your Quorvane Customer QR Code. Show this at the shop for fast checkout!");
        EXPECT_EQ(decodeQr(QImage(file)), std::optional<QString>(QStringLiteral("Señora Peña")));
        // Only the one image file is in the share folder.
        EXPECT_EQ(QDir(shareDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("customer_qr.png")});

        ASSERT_TRUE(driver().click(QStringLiteral("shareCopyImage")));
        // Copying the image hands over the path of the shared file.
        EXPECT_EQ(share->copied.back(), file);
        EXPECT_EQ(driver().snack(), "Image copied");

        ASSERT_TRUE(driver().click(QStringLiteral("shareOpenFolder")));
        ASSERT_FALSE(launcher->opened.empty());
        EXPECT_EQ(launcher->opened.back(), QUrl::fromLocalFile(shareDir.path()));

        ASSERT_TRUE(driver().click(QStringLiteral("shareClose")));
        // Closing the share dialog goes back to the QR dialog, which stays open.
        EXPECT_NE(qrDialog(), nullptr) << "back to the QR dialog";
    }

    // Save a copy: where the user chose, or nowhere when they declined.
    QTemporaryDir saved;
    const QString copy = QDir(saved.path()).filePath(QStringLiteral("ana.png"));
    // The path that the fake file share hands back as the place the user chose.
    share->copyPath = copy;
    ASSERT_TRUE(driver().click(QStringLiteral("qrShare")));
    ASSERT_TRUE(driver().click(QStringLiteral("shareSaveCopy")));
    ASSERT_TRUE(driver().waitForSnackStarting(QStringLiteral("Saved to ")));
    EXPECT_EQ(decodeQr(QImage(copy)), std::optional<QString>(QStringLiteral("Señora Peña")));

    // With no app for file: links, opening the folder reports an error snack.
    launcher->missingSchemes.insert(QStringLiteral("file"));
    ASSERT_TRUE(driver().click(QStringLiteral("shareOpenFolder")));
    EXPECT_EQ(driver().snack(), "Error sharing: This computer has no app for file: links.");
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
}

TEST_F(CustomerQrTest, SharingWithoutAWritableFolderSaysWhy)
{
    signInShop();
    // A share folder that does not exist, so the image cannot be written.
    auto broken = std::make_shared<RecordingFileShare>(QDir(shareDir.path()).filePath(QStringLiteral("missing/dir")));
    useFileShare(*container, broken);
    CustomerQrDialog *dialog = showQr(customerNamed(QStringLiteral("Ana")));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(driver().click(QStringLiteral("qrShare")));
    EXPECT_EQ(driver().snack(), "Error sharing: The image could not be written.");
    // When writing the image fails, the share dialog does not open.
    EXPECT_EQ(driver().inDialog(QStringLiteral("shareDialog")), nullptr);
}

} // namespace
