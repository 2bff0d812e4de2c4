/*
 * Test fixture for the customer screens: signing in a shop also installs a recording print dialog
 * and the RecordingFileShare below, so screens print and share into the test's own objects.
 * showList hosts a list screen at a given size and waits for its spinner to go. tile finds a
 * customer's visible tile, and openDetails clicks that tile and waits for the details sheet to
 * report it has loaded.
 */
#pragma once

#include "customers/customers_fixture.h"
#include "receipts/receipt_fixture.h"

#include "providers/file_share_provider.h"
#include "providers/print_dialog_provider.h"
#include "screens/customers/customer_details_sheet.h"
#include "screens/customers/customer_list_screen.h"
#include "screens/customers/customer_qr_dialog.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qv::test {

using ui::CustomerDetailsSheet;
using ui::CustomerListScreen;
using ui::CustomerQrDialog;

// Stands in for the desktop's share parts: a folder of the test's own, a
// save path chosen in advance and a record of what went to the clipboard.
class RecordingFileShare : public FileShare {
public:
    explicit RecordingFileShare(QString folder)
        : _folder(std::move(folder))
    {
    }
    QString folder() override { return _folder; }
    // Records each file it is asked to copy and answers with copyPath.
    QCoro::Task<std::optional<QString>> chooseCopyPath(QString file) override
    {
        asked.push_back(file);
        co_return copyPath;
    }
    void copyToClipboard(const QString &file) override { copied.push_back(file); }

    // The answer that chooseCopyPath gives; it stays nullopt unless a test sets it.
    std::optional<QString> copyPath;
    std::vector<QString> asked;
    std::vector<QString> copied;

private:
    QString _folder;
};

// The customer screens over a signed-in shop, printing and sharing through
// stand-ins.
class CustomerScreensTest : public CustomersTest {
protected:
    QString signInShop(const QString &role = QStringLiteral("owner"), int branches = 1)
    {
        const QString id = signInWith(role, branches);
        usePrintDialog(*container, printer);
        useFileShare(*container, share);
        return id;
    }

    // The default of 1280 by 800 is above the wide threshold, so the wide layout is used unless a
    // test passes a smaller width.
    CustomerListScreen *showList(int width = 1280, int height = 800)
    {
        auto *screen = host(new CustomerListScreen(*container), width, height);
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros cannot be used in a
        // function that returns a value. A screen still loading is returned anyway.
        EXPECT_TRUE(waitUntil([&] { return !showsSpinner(screen); }));
        return screen;
    }

    // The tile of a customer on the list, once built and shown.
    QWidget *tile(const QString &customerId) const
    {
        // A tile can exist while hidden, so only a visible tile whose customerId property matches
        // counts. Returns nullptr when no tile matches.
        for (QWidget *t : navigator->findChildren<QWidget *>(QStringLiteral("customerTile")))
            if (t->property("customerId").toString() == customerId && t->isVisible())
                return t;
        return nullptr;
    }

    CustomerDetailsSheet *openDetails(CustomerListScreen *screen, const QString &customerId)
    {
        EXPECT_TRUE(waitUntil([&] { return tile(customerId) != nullptr; }));
        click(qobject_cast<QAbstractButton *>(tile(customerId)));
        CustomerDetailsSheet *sheet = nullptr;
        // The wait needs both a sheet and its loaded flag, because a sheet found before its data
        // arrives is not ready to be checked.
        EXPECT_TRUE(waitUntil([&] {
            sheet = navigator->findChild<CustomerDetailsSheet *>();
            return sheet && sheet->isLoaded();
        }));
        (void)screen;
        return sheet;
    }

    CustomerQrDialog *qrDialog() const { return navigator->findChild<CustomerQrDialog *>(); }

    // shareDir is declared before share, and members are initialised in declaration order, so the
    // folder's path is already there when share is built from it.
    QTemporaryDir shareDir;
    std::shared_ptr<RecordingPrintDialog> printer = std::make_shared<RecordingPrintDialog>();
    std::shared_ptr<RecordingFileShare> share = std::make_shared<RecordingFileShare>(shareDir.path());
};

} // namespace qv::test
