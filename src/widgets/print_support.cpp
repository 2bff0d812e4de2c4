/*
 * Opens the system print dialog without blocking and suspends until it finishes. An accepted
 * dialog gets the receipt painted onto the printer it configured, and a cancelled one yields
 * PrintOutcome::cancelled. printOutcomeText turns either outcome into the words shown.
 */
#include "widgets/print_support.h"

#include "services/receipt_painter.h"

#include <QApplication>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QCoro/QCoroSignal>

#include <stdexcept>

namespace qv::ui {

QCoro::Task<PrintOutcome> SystemPrintDialog::print(receipt::ReceiptDocument document)
{
    // The printer is owned by the coroutine frame, not by the dialog, so it outlives the dialog
    // for the painting done after it closes.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(document.title);
    printer->setPageLayout(receipt::rollPageLayout(document));
    printer->setFullPage(true);

    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
    // Kept alive after closing so the coroutine decides when it goes; the QPointer turns null if
    // its parent window deletes it first, hence the check before deleteLater.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowTitle(QStringLiteral("Print"));
    dialog->open();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await std::move(finished);
    if (dialog)
        dialog->deleteLater();
    // Any result other than Accepted, such as a rejected or closed dialog, counts as a cancel.
    if (result != QDialog::Accepted)
        co_return PrintOutcome::cancelled;
    // Whatever paper the dialog proposed, the roll page is what is sent.
    if (!receipt::paintOnto(*printer, document))
        throw std::runtime_error("The printer could not be started.");
    co_return PrintOutcome::printed;
}

QString printOutcomeText(PrintOutcome outcome, const QString &printedText)
{
    return outcome == PrintOutcome::cancelled ? QStringLiteral("Print cancelled") : printedText;
}

} // namespace qv::ui
