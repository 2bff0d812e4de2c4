#include "services/printer_service.h"

#include "core/utils/not_available.h"

namespace qv {

PrinterService::PrinterService(db::AppDatabase *database)
    : _database(database)
{
}

QCoro::Task<> PrinterService::autoConnect()
{
    co_return;
}

QCoro::Task<> PrinterService::printReceipt(QString, PrintMode)
{
    throw NotAvailableError(QStringLiteral("Receipt printing"));
    co_return;
}

} // namespace qv
