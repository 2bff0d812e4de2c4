#include "receipt_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::test;

namespace {

receipt::ReceiptDocument sample()
{
    receipt::ReceiptDocument doc;
    doc.title = QStringLiteral("Receipt test");
    doc.blocks.push_back(receipt::TextBlock{QStringLiteral("CUSTOMER COPY"), 14, true, receipt::Align::center});
    doc.blocks.push_back(receipt::QrBlock{QStringLiteral("Ab3xQ9"), 80, 4});
    return doc;
}

QPrintDialog *openDialog()
{
    QPrintDialog *found = nullptr;
    waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QPrintDialog *>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

} // namespace

// The real dialog, answered the way a user would: printing to a PDF file
// with A4 proposed still sends the roll page; closing it is a cancel.
TEST(SystemPrintDialog, ConfirmSendsTheRollPageAndCancelIsReported)
{
    QTemporaryDir folder;
    ui::SystemPrintDialog system;
    const QString target = folder.filePath(QStringLiteral("printed.pdf"));
    {
        auto printing = system.print(sample());
        QPrintDialog *dialog = openDialog();
        ASSERT_TRUE(dialog);
        // The dialog writes its own fields into the printer when accepted:
        // its file field (offered with no system printer) names our file.
        QLineEdit *fileField = nullptr;
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            if (edit->text().endsWith(QLatin1Char('/')) || edit->text().endsWith(QLatin1String(".pdf")))
                fileField = edit;
        ASSERT_TRUE(fileField);
        if (!fileField->isEnabled()) {
            dialog->reject();
            await(std::move(printing));
            GTEST_SKIP() << "a system printer is chosen by default here";
        }
        fileField->setText(target);
        dialog->printer()->setPageSize(QPageSize(QPageSize::A4));
        dialog->accept();
        EXPECT_EQ(await(std::move(printing)), PrintOutcome::printed);
    }
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    int pages = 0;
    EXPECT_NEAR(pdfPageSize(pdf, folder.path(), &pages).width(), 227, 0.5);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(decodeQr(pdfImage(pdf, folder.path())), std::optional<QString>(QStringLiteral("Ab3xQ9")));

    auto cancelling = system.print(sample());
    QPrintDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->reject();
    EXPECT_EQ(await(std::move(cancelling)), PrintOutcome::cancelled);
}
