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
#include "support/seeds.h"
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
    // Records the document and its PDF first, so a test sees the call even when the call then
    // waits or throws. When hold is set, the call waits until a test completes that completer.
    // After that, a set failure is thrown as std::runtime_error; otherwise answer is returned.
    QCoro::Task<PrintOutcome> print(receipt::ReceiptDocument document) override
    {
        documents.push_back(document);
        pdfs.push_back(receipt::renderPdf(document));
        if (hold) {
            // Copied out of the optional, so a test can reset hold while this call is still
            // waiting. The copy shares state with the test's gate, and completing the gate resumes
            // this call.
            const state::Completer<bool> gate = *hold;
            co_await gate;
        }
        if (failure)
            throw std::runtime_error(failure->toStdString());
        co_return answer;
    }

    // The default answer; a set failure overrides it, because the throw comes first.
    PrintOutcome answer = PrintOutcome::printed;
    std::optional<QString> failure;
    std::optional<state::Completer<bool>> hold;
    // documents and pdfs grow together, one entry of each per print call, in call order.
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
    // The dialog override is installed before anything reads the provider. The clock is pinned
    // before the owner is seeded. The two asserts stop the test unless auth finishes loading and
    // settles on business "biz".
    void SetUp() override
    {
        // The provider's lambda captures a shared_ptr copy, so the recorder stays alive for as
        // long as the container holds the provider.
        const std::shared_ptr<PrintDialog> stand = recorder;
        container->overrideWith(printDialogProvider,
                                state::Provider<std::shared_ptr<PrintDialog>>(
                                    "printDialogProvider", [stand](state::Ref) { return stand; },
                                    state::Lifetime::KeepAlive));
        // Every Clock read in these tests gives 15:05 on the same date the default OrderFields
        // use.
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 7), QTime(15, 5), QTimeZone::systemTimeZone()); });
        seeds.user({.fullName = QStringLiteral("Ana"), .email = QStringLiteral("ana@example.com"),
                    .role = QStringLiteral("owner"), .pin = QStringLiteral("1234")});
        ASSERT_TRUE(waitUntil([&] { return !container->read(authProvider).isLoading; }));
        ASSERT_EQ(container->read(authProvider).businessId, QStringLiteral("biz"));
    }
    void TearDown() override
    {
        // The container is destroyed first, while the pinned clock is still set; then the source
        // is cleared for the next test.
        container.reset();
        Clock::setSource({});
    }

    db::AppDatabase &database() { return *container->read(databaseProvider); }

    // Stores a settings row for businessId with a fixed name, address, phone and footer, and
    // returns the row id. change, if given, is passed to Seeds so a test can alter switches or the
    // logo path.
    QString addSettings(const std::function<void(db::ShopSettingsCompanion &)> &change = {},
                        const QString &businessId = QStringLiteral("biz"))
    {
        return seeds.shop({.name = QStringLiteral("Bubbles Laundry"),
                           .address = QStringLiteral("12 Rizal St., Quezon City"),
                           .phone = QStringLiteral("0917 555 0101"),
                           .footer = QStringLiteral("Salamat po!"),
                           .business = businessId},
                          change);
    }

    QString addCustomer(const QString &name = QStringLiteral("Maria Santos"), bool deleted = false)
    {
        return seeds.customer({.name = name, .phone = QStringLiteral("0917 000 1111"), .deleted = deleted});
    }

    // Defaults describe a walk-in order that owes 23456 of 123456 on the pinned date, for "biz".
    // Paid and balance are stored as given, never derived, so a test can store figures that
    // disagree.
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
        return seeds.order({.customerId = customerId,
                            .number = fields.number,
                            .claim = fields.claim,
                            .type = fields.type,
                            .total = fields.total,
                            .balance = fields.balance,
                            .paid = fields.paid,
                            .deliveryFee = fields.deliveryFee,
                            .createdAt = fields.createdAt,
                            .createdBy = QStringLiteral("user-1"),
                            .deleted = fields.deleted,
                            .business = fields.businessId});
    }
    // The same order with every default field.
    QString addOrder(const QString &customerId) { return addOrder(customerId, OrderFields{}); }

    void addItem(const QString &orderId, const QString &category, double weight, qint64 pricePerKg, qint64 subtotal)
    {
        seeds.orderItem(orderId, category, weight, pricePerKg, subtotal);
    }
    void addService(const QString &orderId, const QString &name, const QString &pricingType, qint64 quantity,
                    qint64 price)
    {
        seeds.orderService(orderId, name, pricingType, quantity, price);
    }
    void addAddOn(const QString &orderId, const QString &name, qint64 quantity, qint64 total)
    {
        seeds.orderAddOn(orderId, name, quantity, total);
    }

    // A full order: two items, one service, one add-on.
    QString addFullOrder() { return addFullOrder(OrderFields{}); }
    // Each call also creates a new customer, so two full orders never share one.
    QString addFullOrder(const OrderFields &fields)
    {
        const QString orderId = addOrder(addCustomer(), fields);
        addItem(orderId, QStringLiteral("regularClothes"), 5.0, 5000, 25000);
        addItem(orderId, QStringLiteral("bedsheets"), 2.5, 6000, 15000);
        addService(orderId, QStringLiteral("Wash & Fold"), QStringLiteral("per_load"), 2, 12000);
        addAddOn(orderId, QStringLiteral("Fabric Softener"), 2, 3000);
        return orderId;
    }

    // Each call builds a new service that prints through dialog, the same recorder the provider
    // hands out.
    PrinterService printer(PrinterOptions options = {}) { return PrinterService(&database(), &dialog, options); }

    std::shared_ptr<RecordingPrintDialog> recorder = std::make_shared<RecordingPrintDialog>();
    // Valid because recorder is declared, and so initialised, before this reference, and lives as
    // long as the fixture.
    RecordingPrintDialog &dialog = *recorder;
    std::unique_ptr<state::ProviderContainer> container = std::make_unique<state::ProviderContainer>();
    // Seeds gets a callback rather than the database, so it resolves the database through the
    // container each time it is used.
    Seeds seeds{[this]() -> db::AppDatabase & { return database(); }, QStringLiteral("biz")};
};

} // namespace qv::test
