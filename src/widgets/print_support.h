#pragma once

#include "core/state/container.h"
#include "services/printer_service.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <memory>

namespace qv::ui {

// The operating system's print dialog (QPrintDialog), opened without
// blocking the window; a confirmed dialog gets the roll page painted on the
// chosen printer.
class SystemPrintDialog : public PrintDialog {
public:
    QCoro::Task<PrintOutcome> print(receipt::ReceiptDocument document) override;
};

// The print dialog every print of the program goes through; tests put a
// stand-in in its place.
extern const state::Provider<std::shared_ptr<PrintDialog>> printDialogProvider;

// A printer service over the container's database and print dialog.
PrinterService printerServiceFor(state::ProviderContainer &container);

// The words callers show for a finished print: "Print cancelled" after a
// cancelled dialog, else `printedText`.
QString printOutcomeText(PrintOutcome outcome, const QString &printedText);

} // namespace qv::ui
