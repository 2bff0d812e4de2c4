#pragma once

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

// The words callers show for a finished print: "Print cancelled" after a
// cancelled dialog, else `printedText`.
QString printOutcomeText(PrintOutcome outcome, const QString &printedText);

} // namespace qv::ui
