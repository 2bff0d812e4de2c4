#pragma once

#include "core/database/app_database.h"
#include "core/state/completer.h"
#include "core/utils/clock.h"
#include "core/utils/qr_codes.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "services/printer_service.h"
#include "services/receipt_painter.h"
#include "support/await.h"
#include "support/temp_data_dir.h"
#include "providers/print_dialog_provider.h"
#include "widgets/print_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace qv::test {

// Stands in for the system print dialog: keeps every document it was given
// (and its PDF) and answers as told; with `hold` set it waits for it.
class RecordingPrintDialog : public PrintDialog {
public:
    QCoro::Task<PrintOutcome> print(receipt::ReceiptDocument document) override
    {
        documents.push_back(document);
        pdfs.push_back(receipt::renderPdf(document));
        if (hold) {
            const state::Completer<bool> gate = *hold;
            co_await gate;
        }
        if (failure)
            throw std::runtime_error(failure->toStdString());
        co_return answer;
    }

    PrintOutcome answer = PrintOutcome::printed;
    std::optional<QString> failure;
    std::optional<state::Completer<bool>> hold;
    std::vector<receipt::ReceiptDocument> documents;
    std::vector<QByteArray> pdfs;
};

// Runs a poppler tool on PDF bytes and returns its standard output.
inline QByteArray poppler(const QString &tool, const QByteArray &pdf, QStringList args, const QString &folder)
{
    const QString input = QDir(folder).filePath(QStringLiteral("in.pdf"));
    QFile file(input);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(pdf);
    file.close();
    QProcess process;
    args << input;
    if (tool == QLatin1String("pdftotext"))
        args << QStringLiteral("-");
    process.start(tool, args);
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

// The page's size in points as pdfinfo reports it.
inline QSizeF pdfPageSize(const QByteArray &pdf, const QString &folder, int *pages = nullptr)
{
    const QString info = QString::fromUtf8(poppler(QStringLiteral("pdfinfo"), pdf, {}, folder));
    QSizeF size;
    for (const QString &line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Page size:"))) {
            const QStringList parts = line.mid(10).simplified().split(QLatin1Char(' '));
            size = QSizeF(parts.value(0).toDouble(), parts.value(2).toDouble());
        }
        if (pages && line.startsWith(QLatin1String("Pages:")))
            *pages = line.mid(6).trimmed().toInt();
    }
    return size;
}

// The first page rendered at `dpi` as an image.
inline QImage pdfImage(const QByteArray &pdf, const QString &folder, int dpi = 200)
{
    const QString prefix = QDir(folder).filePath(QStringLiteral("page"));
    const QString input = QDir(folder).filePath(QStringLiteral("img.pdf"));
    QFile file(input);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(pdf);
    file.close();
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                               QStringLiteral("-singlefile"), input, prefix});
    process.waitForFinished(30000);
    return QImage(prefix + QStringLiteral(".png"));
}

// A container over a database in a temporary folder with the business
// "biz" signed in far enough for its holders (its PIN screen), and helpers
// that store a shop, a customer and orders.
class ReceiptTest : public DataDirTest {
protected:
    void SetUp() override
    {
        const std::shared_ptr<PrintDialog> stand = recorder;
        container->overrideWith(printDialogProvider,
                                state::Provider<std::shared_ptr<PrintDialog>>(
                                    "printDialogProvider", [stand](state::Ref) { return stand; },
                                    state::Lifetime::KeepAlive));
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 7), QTime(15, 5), QTimeZone::systemTimeZone()); });
        auto user = db::UsersCompanion::insert(QStringLiteral("Ana"), QStringLiteral("ana@example.com"),
                                               QStringLiteral("owner"));
        user.businessId = QStringLiteral("biz");
        user.pinCode = QStringLiteral("1234");
        await(database().insert(user));
        ASSERT_TRUE(waitUntil([&] { return !container->read(authProvider).isLoading; }));
        ASSERT_EQ(container->read(authProvider).businessId, QStringLiteral("biz"));
    }
    void TearDown() override
    {
        container.reset();
        Clock::setSource({});
    }

    db::AppDatabase &database() { return *container->read(databaseProvider); }

    QString addSettings(const std::function<void(db::ShopSettingsCompanion &)> &change = {},
                        const QString &businessId = QStringLiteral("biz"))
    {
        auto s = db::ShopSettingsCompanion::insert(businessId);
        s.shopName = QStringLiteral("Bubbles Laundry");
        s.address = QStringLiteral("12 Rizal St., Quezon City");
        s.phone = QStringLiteral("0917 555 0101");
        s.receiptFooter = QStringLiteral("Salamat po!");
        if (change)
            change(s);
        return await(database().insertReturning(s)).id;
    }

    QString addCustomer(const QString &name = QStringLiteral("Maria Santos"), bool deleted = false)
    {
        auto c = db::CustomersCompanion::insert(QStringLiteral("biz"), name);
        c.phone = QStringLiteral("0917 000 1111");
        c.isDeleted = deleted;
        return await(database().insertReturning(c)).id;
    }

    struct OrderFields {
        QString number = QStringLiteral("QV-MAIN-20260307-150500");
        QString claim = QStringLiteral("Ab3xQ9");
        qint64 total = 123456;
        qint64 paid = 100000;
        qint64 balance = 23456;
        qint64 deliveryFee = 0;
        QString type = QStringLiteral("walkin");
        bool deleted = false;
        QDateTime createdAt = QDateTime(QDate(2026, 3, 7), QTime(15, 5), QTimeZone::systemTimeZone());
        QString businessId = QStringLiteral("biz");
    };

    QString addOrder(const QString &customerId, const OrderFields &fields)
    {
        db::OrdersCompanion o;
        o.businessId = fields.businessId;
        o.orderNumber = fields.number;
        o.claimNumber = fields.claim;
        o.customerId = customerId;
        o.orderType = fields.type;
        o.totalAmount = fields.total;
        o.amountPaid = fields.paid;
        o.balance = fields.balance;
        o.deliveryFee = fields.deliveryFee;
        o.isDeleted = fields.deleted;
        o.createdAt = fields.createdAt;
        o.createdBy = QStringLiteral("user-1");
        return await(database().insertReturning(o)).id;
    }
    QString addOrder(const QString &customerId) { return addOrder(customerId, OrderFields{}); }

    void addItem(const QString &orderId, const QString &category, double weight, qint64 pricePerKg, qint64 subtotal)
    {
        db::OrderItemsCompanion i;
        i.businessId = QStringLiteral("biz");
        i.orderId = orderId;
        i.category = category;
        i.weight = weight;
        i.pricePerKg = pricePerKg;
        i.subtotal = subtotal;
        await(database().insert(i));
    }
    void addService(const QString &orderId, const QString &name, const QString &pricingType, qint64 quantity,
                    qint64 price)
    {
        db::OrderServicesCompanion s;
        s.businessId = QStringLiteral("biz");
        s.orderId = orderId;
        s.serviceName = name;
        s.pricingType = pricingType;
        s.quantity = quantity;
        s.price = price;
        s.subtotal = price * quantity;
        await(database().insert(s));
    }
    void addAddOn(const QString &orderId, const QString &name, qint64 quantity, qint64 total)
    {
        db::OrderAddOnsCompanion a;
        a.businessId = QStringLiteral("biz");
        a.orderId = orderId;
        a.productName = name;
        a.quantity = quantity;
        a.unitPrice = total / qMax<qint64>(quantity, 1);
        a.totalPrice = total;
        await(database().insert(a));
    }

    // A full order: two items, one service, one add-on.
    QString addFullOrder() { return addFullOrder(OrderFields{}); }
    QString addFullOrder(const OrderFields &fields)
    {
        const QString orderId = addOrder(addCustomer(), fields);
        addItem(orderId, QStringLiteral("regularClothes"), 5.0, 5000, 25000);
        addItem(orderId, QStringLiteral("bedsheets"), 2.5, 6000, 15000);
        addService(orderId, QStringLiteral("Wash & Fold"), QStringLiteral("per_load"), 2, 12000);
        addAddOn(orderId, QStringLiteral("Fabric Softener"), 2, 3000);
        return orderId;
    }

    PrinterService printer(PrinterOptions options = {}) { return PrinterService(&database(), &dialog, options); }

    std::shared_ptr<RecordingPrintDialog> recorder = std::make_shared<RecordingPrintDialog>();
    RecordingPrintDialog &dialog = *recorder;
    std::unique_ptr<state::ProviderContainer> container = std::make_unique<state::ProviderContainer>();
};

} // namespace qv::test
