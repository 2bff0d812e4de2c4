/*
 * Gathers an order's receipt data from the database, builds a receipt document, and either renders
 * it as a PDF or hands it to the print dialog. A customer's QR sheet reaches the dialog the same
 * way. loadReceipt reads the order first because the customer and the shop settings are found
 * through it. receiptDocument underlies both receiptPdf and printReceipt, and handOver is the only
 * step that reaches the dialog.
 */
#include "services/printer_service.h"

#include "core/database/app_database.h"
#include "services/receipt_painter.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QCoro/QCoroNetworkReply>

#include <memory>
#include <stdexcept>

namespace qv {

namespace {

// Filters on one column equal to value. It is used for the order and customer ids and for the
// orderId of an order's lines.
db::SelectOptions byId(const db::Col &id, const QString &value)
{
    db::SelectOptions options;
    options.where = id.eq(value);
    return options;
}

} // namespace

PrinterService::PrinterService(db::AppDatabase *database, PrintDialog *dialog, PrinterOptions options)
    : _database(database)
    , _dialog(dialog)
    , _options(options)
{
}

QCoro::Task<> PrinterService::autoConnect()
{
    co_return;
}

QCoro::Task<receipt::ReceiptData> PrinterService::loadReceipt(QString orderId, PrintMode mode)
{
    receipt::ReceiptData data;
    const db::SelectOptions orderQuery = byId(_database->orders().id, orderId);
    const std::vector<db::Order> orders = co_await _database->select<db::Order>(orderQuery);
    // Exactly one row must come back: no row, or two rows with the same id, both fail as not
    // found.
    if (orders.size() != 1)
        throw std::runtime_error("Order not found.");
    data.order = orders.front();

    // The customer is found through the order's customerId, so the order must be read first. The
    // customer lookup must also match exactly one row.
    const db::SelectOptions customerQuery = byId(_database->customers().id, data.order.customerId);
    const std::vector<db::Customer> customers = co_await _database->select<db::Customer>(customerQuery);
    if (customers.size() != 1)
        throw std::runtime_error("Customer not found.");
    data.customer = customers.front();

    // Items, services and add-ons are not counted, so an order with none of one kind gets an empty
    // list.
    const db::SelectOptions itemQuery = byId(_database->orderItems().orderId, orderId);
    data.items = co_await _database->select<db::OrderItem>(itemQuery);
    const db::SelectOptions serviceQuery = byId(_database->orderServices().orderId, orderId);
    data.services = co_await _database->select<db::OrderService>(serviceQuery);
    const db::SelectOptions addOnQuery = byId(_database->orderAddOns().orderId, orderId);
    data.addOns = co_await _database->select<db::OrderAddOn>(addOnQuery);
    data.settings = co_await _database->getShopSettings(data.order.businessId);

    // The stub alone never shows the logo, so it is not fetched either.
    if (receipt::wantsLogo(mode, data.settings))
        data.logo = co_await loadLogo(*data.settings->logoPath);
    co_return data;
}

QCoro::Task<std::optional<QImage>> PrinterService::loadLogo(QString path)
{
    QByteArray bytes;
    // Any path beginning with http, https included, is fetched over the network. Every other path
    // is read as a local file.
    if (path.startsWith(QLatin1String("http"))) {
        // The coroutine resumes inside the reply's own signal: the manager
        // and its reply (its child) must go later, not at the end of scope.
        std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> network(
            new QNetworkAccessManager, [](QNetworkAccessManager *m) { m->deleteLater(); });
        QNetworkRequest request{QUrl(path)};
        // The duration's count is passed as it is and read as milliseconds.
        request.setTransferTimeout(int(_options.logoTimeout.count()));
        QNetworkReply *reply = network->get(request);
        co_await reply;
        // A reply with no HTTP status gives 0 and fails the range check, as does 404, while 200 to
        // 299 pass. A failed fetch yields no logo rather than an error.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
            co_return std::nullopt;
        bytes = reply->readAll();
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        bytes = file.readAll();
    }
    // The image format is read from the bytes themselves, and data that decodes to nothing gives
    // no logo.
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        co_return std::nullopt;
    co_return image;
}

QCoro::Task<receipt::ReceiptDocument> PrinterService::receiptDocument(QString orderId, PrintMode mode)
{
    const receipt::ReceiptData data = co_await loadReceipt(orderId, mode);
    co_return receipt::buildReceipt(data, mode);
}

QCoro::Task<QByteArray> PrinterService::receiptPdf(QString orderId, PrintMode mode)
{
    const receipt::ReceiptDocument document = co_await receiptDocument(orderId, mode);
    co_return receipt::renderPdf(document);
}

QCoro::Task<receipt::ReceiptDocument> PrinterService::customerQrDocument(db::Customer customer)
{
    const std::optional<db::ShopSetting> settings = co_await _database->getShopSettings(customer.businessId);
    co_return receipt::buildCustomerQrSheet(customer, settings);
}

QCoro::Task<PrintOutcome> PrinterService::handOver(receipt::ReceiptDocument document)
{
    // Fails before anything is shown when no dialog was given.
    if (!_dialog)
        throw std::runtime_error("No print dialog is available.");
    auto printing = _dialog->print(std::move(document));
    const PrintOutcome outcome = co_await std::move(printing);
    co_return outcome;
}

QCoro::Task<PrintOutcome> PrinterService::printReceipt(QString orderId, PrintMode mode)
{
    // The whole document is built before the dialog is reached, so a missing order or customer
    // fails without opening it.
    receipt::ReceiptDocument document = co_await receiptDocument(orderId, mode);
    auto handing = handOver(std::move(document));
    const PrintOutcome outcome = co_await std::move(handing);
    co_return outcome;
}

QCoro::Task<PrintOutcome> PrinterService::printCustomerQr(db::Customer customer)
{
    receipt::ReceiptDocument document = co_await customerQrDocument(std::move(customer));
    auto handing = handOver(std::move(document));
    const PrintOutcome outcome = co_await std::move(handing);
    co_return outcome;
}

} // namespace qv
