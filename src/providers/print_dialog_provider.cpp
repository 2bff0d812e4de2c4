/*
 * Holds the print dialog as a KeepAlive provider, lets a container substitute its own, and builds
 * a printer service from the container's database and dialog.
 */
#include "providers/print_dialog_provider.h"

#include "providers/database_provider.h"

namespace qv {

const state::Provider<std::shared_ptr<PrintDialog>> printDialogProvider{
    "printDialogProvider", [](state::Ref) { return std::shared_ptr<PrintDialog>(); }, state::Lifetime::KeepAlive};

void usePrintDialog(state::ProviderContainer &container, std::shared_ptr<PrintDialog> dialog)
{
    container.overrideWith(printDialogProvider,
                           state::Provider<std::shared_ptr<PrintDialog>>(
                               "printDialogProvider", [dialog](state::Ref) { return dialog; },
                               state::Lifetime::KeepAlive));
}

PrinterService printerServiceFor(state::ProviderContainer &container)
{
    // The service gets only the raw dialog pointer, null when none was given; the shared_ptr stays
    // with the provider's kept value, which keeps the dialog alive.
    return PrinterService(container.read(databaseProvider), container.read(printDialogProvider).get());
}

} // namespace qv
