#pragma once

#include <QString>
#include <QCoro/QCoroTask>

namespace qv {

namespace db {
class AppDatabase;
}

// What a receipt print contains.
enum class PrintMode {
    full,          // the receipt and, when the shop's settings show it, the claim stub
    receiptOnly,   // the receipt without claim stub
    claimStubOnly, // only the claim stub
};

// Lays out receipts and claim stubs as PDF pages and hands them to the
// system's print dialog. Start-up makes one; print actions may make their own.
class PrinterService {
public:
    explicit PrinterService(db::AppDatabase *database);

    db::AppDatabase *database() const { return _database; }

    // Connects to a remembered printer. The print dialog chooses the printer
    // each time, so there is nothing to connect: completes at once.
    QCoro::Task<> autoConnect();

    // Prints the saved order's receipt. Not part of the program yet: throws
    // NotAvailableError.
    QCoro::Task<> printReceipt(QString orderId, PrintMode mode = PrintMode::full);

private:
    db::AppDatabase *_database;
};

} // namespace qv
