#pragma once

#include "core/state/container.h"
#include "services/printer_service.h"

#include <memory>

namespace qv {

// The print dialog every print of the program goes through. A container
// given none has none, and a print there fails ("No print dialog is
// available."); start-up gives the system's, tests a stand-in.
extern const state::Provider<std::shared_ptr<PrintDialog>> printDialogProvider;

// Makes `container` print through `dialog`. Call before the holder is first
// read.
void usePrintDialog(state::ProviderContainer &container, std::shared_ptr<PrintDialog> dialog);

// A printer service over the container's database and print dialog.
PrinterService printerServiceFor(state::ProviderContainer &container);

} // namespace qv
