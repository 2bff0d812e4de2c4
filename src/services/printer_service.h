#pragma once

#include "core/database/tables/customers.h"
#include "core/receipt/receipt_document.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace qv {

namespace db {
class AppDatabase;
}

// How a print through the system's dialog ended.
enum class PrintOutcome {
    printed,   // the user confirmed and the page went to the printer
    cancelled, // the user closed the dialog without printing
};

// The system's print dialog, behind an interface so tests can stand in for it.
class PrintDialog {
public:
    virtual ~PrintDialog() = default;
    // Offers the document to the user (without blocking the window) and, when
    // they confirm, paints it onto the printer they chose on the roll page,
    // whatever page format the dialog proposed. Throws when printing fails.
    virtual QCoro::Task<PrintOutcome> print(receipt::ReceiptDocument document) = 0;
};

struct PrinterOptions {
    // How long the shop logo may take to download before the receipt is
    // printed without it.
    std::chrono::milliseconds logoTimeout{10000};
};

// Lays out receipts, claim stubs and customer QR sheets as one page of an
// 80 mm roll and hands them to the print dialog. Callers make one around
// the database each time they print; it keeps nothing between calls.
class PrinterService {
public:
    explicit PrinterService(db::AppDatabase *database, PrintDialog *dialog = nullptr, PrinterOptions options = {});

    db::AppDatabase *database() const { return _database; }

    // Connects to a remembered printer. The print dialog chooses the printer
    // each time, so there is nothing to connect: completes at once.
    QCoro::Task<> autoConnect();

    // Prints the saved order's receipt (deleted orders and customers too).
    // Ends with the dialog's outcome; a missing order or customer, a
    // database failure or a failing printer end it with that error.
    QCoro::Task<PrintOutcome> printReceipt(QString orderId, PrintMode mode = PrintMode::full);
    // Prints the customer's QR sheet (the QR holds the customer's name).
    QCoro::Task<PrintOutcome> printCustomerQr(db::Customer customer);

    // The page printReceipt would hand over, loaded and laid out.
    QCoro::Task<receipt::ReceiptDocument> receiptDocument(QString orderId, PrintMode mode = PrintMode::full);
    // The same page as a PDF file's bytes.
    QCoro::Task<QByteArray> receiptPdf(QString orderId, PrintMode mode = PrintMode::full);
    QCoro::Task<receipt::ReceiptDocument> customerQrDocument(db::Customer customer);

    // The shop logo from a local file or an http(s) address; nothing when
    // it cannot be read, the server does not answer with success in time,
    // or the bytes are no image.
    QCoro::Task<std::optional<QImage>> loadLogo(QString path);

private:
    QCoro::Task<receipt::ReceiptData> loadReceipt(QString orderId, PrintMode mode);
    QCoro::Task<PrintOutcome> handOver(receipt::ReceiptDocument document);

    db::AppDatabase *_database;
    PrintDialog *_dialog;
    PrinterOptions _options;
};

} // namespace qv
