// The full receipt PDF of an order with 10 lines and a loaded logo, against
// the floor of writing the same text lines onto one PDF page with no layout.

#include "core/receipt/receipt_document.h"
#include "core/utils/qr_codes.h"
#include "services/receipt_painter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

// Builds a receipt of 4 laundry items, 3 services and 3 add-ons, the 10 lines the benchmark names;
// the balance of 23456 is the total of 123456 less the 100000 paid.
qv::receipt::ReceiptData sampleOrder()
{
    qv::receipt::ReceiptData d;
    d.order.orderNumber = QStringLiteral("QV-MAIN-20260307-150500");
    d.order.claimNumber = QStringLiteral("Ab3xQ9");
    d.order.orderType = QStringLiteral("walkin");
    d.order.totalAmount = 123456;
    d.order.amountPaid = 100000;
    d.order.balance = 23456;
    d.order.createdAt = QDateTime(QDate(2026, 3, 7), QTime(15, 5), QTimeZone::systemTimeZone());
    d.customer.name = QStringLiteral("Maria Santos");
    for (int i = 0; i < 4; ++i) {
        qv::db::OrderItem item;
        item.category = QStringLiteral("regularClothes");
        item.weight = 2.5 + i;
        item.subtotal = 12500 + i * 100;
        d.items.push_back(item);
    }
    for (int i = 0; i < 3; ++i) {
        qv::db::OrderService service;
        service.serviceName = QStringLiteral("Wash & Fold %1").arg(i);
        service.quantity = i + 1;
        service.subtotal = 12000 * (i + 1);
        d.services.push_back(service);
    }
    for (int i = 0; i < 3; ++i) {
        qv::db::OrderAddOn addOn;
        addOn.productName = QStringLiteral("Fabric Softener %1").arg(i);
        addOn.quantity = i + 1;
        addOn.totalPrice = 1500 * (i + 1);
        d.addOns.push_back(addOn);
    }
    qv::db::ShopSetting s;
    s.shopName = QStringLiteral("Bubbles Laundry");
    s.address = QStringLiteral("12 Rizal St., Quezon City");
    s.phone = QStringLiteral("0917 555 0101");
    s.receiptFooter = QStringLiteral("Salamat po!");
    // Every show flag is set so that each section of the receipt is laid out and printed.
    s.showLogo = s.showShopName = s.showContact = s.showAddress = s.showService = s.showDate = s.showType = true;
    s.showLaundryItems = s.showAddOns = s.showSubtotal = s.showTotal = s.showPaid = s.showBalance = true;
    s.showClaimStub = true;
    d.settings = s;
    // A 256 by 256 logo of one colour; the floor draws it scaled down into 64 by 64.
    QImage logo(256, 256, QImage::Format_RGB32);
    logo.fill(QColor(0x4A, 0x90, 0xD9));
    d.logo = logo;
    return d;
}

void BM_FullReceiptPdf(benchmark::State &state)
{
    const qv::receipt::ReceiptData data = sampleOrder();
    for (auto _ : state) {
        // Both building and rendering run inside the loop, so each iteration times the layout as
        // well as the PDF writing.
        const QByteArray pdf = qv::receipt::renderPdf(qv::receipt::buildReceipt(data, qv::PrintMode::full));
        benchmark::DoNotOptimize(pdf.size());
    }
}
BENCHMARK(BM_FullReceiptPdf)->Unit(benchmark::kMillisecond);

// The same text lines, one under the other, on one page, with the logo
// drawn above them and the claim QR code below: no measuring and no
// wrapping. The QR code is encoded in the loop, as the receipt does.
void BM_PlainTextFloor(benchmark::State &state)
{
    const qv::receipt::ReceiptData data = sampleOrder();
    // The lines are built once outside the loop, so the floor times only the drawing, the QR
    // encoding and the PDF writing.
    const QStringList lines = qv::receipt::buildReceipt(data, qv::PrintMode::full).lines();
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(72);
            // 226.77 points is 80 mm (80 / 25.4 * 72), at a resolution of 72 so one unit is one
            // point; 700 points is enough height for the text below the logo.
            writer.setPageSize(QPageSize(QSizeF(226.77, 700), QPageSize::Point, QString(), QPageSize::ExactMatch));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            QFont font(qv::receipt::kReceiptFontFamily);
            font.setPointSizeF(10);
            painter.setFont(font);
            if (data.logo)
                painter.drawImage(QRectF(81, 8, 64, 64), *data.logo);
            // The text starts 16 points below the logo's bottom edge at 8 + 64 = 72, and each line
            // steps 14 points down.
            qreal y = 88;
            for (const QString &line : lines) {
                painter.drawText(QPointF(8, y), line);
                y += 14;
            }
            if (const auto qr = qv::QrCode::encode(data.order.claimNumber))
                qv::paintQr(painter, QRectF(73, y, 80, 80), *qr);
        }
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(BM_PlainTextFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so no display is needed; a value already in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // The fonts, painting and PDF writing above need a QGuiApplication to exist first.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
