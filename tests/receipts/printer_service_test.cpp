/*
 * Tests the printer service on the receipt fixture: printing each mode through the fixture's
 * dialog, the cancelled and failed outcomes, which business's settings and logo a receipt uses,
 * the PDF page on the roll, the claim-code QR on the page, the customer QR sheet, and settings
 * changes taking effect on the next print. The dialog records each document and PDF it receives
 * and answers with a set outcome or failure. A small loopback server answers logo requests with a
 * chosen status and body, or never answers. PDFs are checked by poppler text extraction and page
 * rendering in the data folder.
 */
#include "receipt_fixture.h"

#include "core/utils/qr_codes.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// A web server on the loopback that answers every request with `status`
// and `body`, or never answers at all.
class TinyServer {
public:
    TinyServer(int status, QByteArray body, bool hang = false)
    {
        // Port 0 lets the system pick a free port; url() reads the chosen port back.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, status, body, hang] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // Every accepted connection is recorded, answered or not, so a test can tell from
                // sockets.size() whether any request arrived.
                sockets.push_back(socket);
                // In hang mode the socket gets no handler, so the request is never answered and
                // the client has to give up by its own timeout.
                if (hang)
                    continue;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, status, body] {
                    // The request is read and thrown away; the reply goes out on the first
                    // readyRead, whatever was asked.
                    socket->readAll();
                    // Content-Length plus Connection: close tell the client where the body ends;
                    // the reason text is a fixed placeholder because only the status code matters.
                    socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->flush();
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/logo.png").arg(server.serverPort()); }

    QTcpServer server;
    std::vector<QTcpSocket *> sockets;
};

// Encodes a 40 × 20 image as PNG in memory, giving real image bytes for both the file and the HTTP
// cases.
QByteArray pngBytes()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A logo shows in a receipt document as an ImageBlock, so finding any such block means the logo
// was loaded.
bool hasLogo(const receipt::ReceiptDocument &doc)
{
    for (const auto &b : doc.blocks)
        if (std::holds_alternative<receipt::ImageBlock>(b))
            return true;
    return false;
}

class PrinterServiceTest : public ReceiptTest {};

} // namespace

TEST_F(PrinterServiceTest, PrintsEveryModeThroughTheDialog)
{
    addSettings();
    const QString orderId = addFullOrder();
    PrinterService service = printer();
    for (const PrintMode mode : {PrintMode::full, PrintMode::receiptOnly, PrintMode::claimStubOnly})
        EXPECT_EQ(await(service.printReceipt(orderId, mode)), PrintOutcome::printed) << toString(mode).toStdString();
    ASSERT_EQ(dialog.documents.size(), 3u);
    // The full receipt contains the customer copy, the receipt-only one does not, and the claim
    // stub alone starts with it.
    EXPECT_TRUE(dialog.documents[0].lines().contains("CUSTOMER COPY"));
    EXPECT_FALSE(dialog.documents[1].lines().contains("CUSTOMER COPY"));
    EXPECT_EQ(dialog.documents[2].lines().first(), "CUSTOMER COPY");
}

TEST_F(PrinterServiceTest, CancelledDialogIsReportedAsCancelled)
{
    const QString orderId = addFullOrder();
    // The dialog answers cancelled, yet it still receives the one document, so cancelling happens
    // after the document is built.
    dialog.answer = PrintOutcome::cancelled;
    PrinterService service = printer();
    EXPECT_EQ(await(service.printReceipt(orderId)), PrintOutcome::cancelled);
    EXPECT_EQ(dialog.documents.size(), 1u);
}

TEST_F(PrinterServiceTest, FailuresComeBeforeAnyDocument)
{
    const QString customerId = addCustomer();
    OrderFields orphan;
    // The order points at a customer id that does not exist.
    const QString orderId = addOrder(QStringLiteral("no-such-customer"), orphan);
    PrinterService service = printer();
    // An unknown order and an order without its customer both throw before the dialog receives any
    // document.
    EXPECT_THROW(await(service.printReceipt(QStringLiteral("missing"))), std::runtime_error);
    EXPECT_THROW(await(service.printReceipt(orderId)), std::runtime_error);
    EXPECT_TRUE(dialog.documents.empty());
    // From here on the dialog fails, and its message must come back to the caller as the
    // runtime_error text.
    dialog.failure = QStringLiteral("printer on fire");
    OrderFields second;
    second.number = QStringLiteral("QV-2");
    second.claim = QStringLiteral("Zz9");
    const QString good = addOrder(customerId, second);
    try {
        await(service.printReceipt(good));
        ADD_FAILURE() << "a failing printer must not count as printed";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "printer on fire");
    }
    // A service built without a dialog cannot print and throws.
    PrinterService noDialog(&database());
    EXPECT_THROW(await(noDialog.printReceipt(good)), std::runtime_error);
}

TEST_F(PrinterServiceTest, DeletedOrderAndCustomerStillPrint)
{
    OrderFields fields;
    fields.deleted = true;
    // Both the customer and the order are soft-deleted, yet the receipt still finds and prints the
    // customer's name.
    const QString orderId = addOrder(addCustomer(QStringLiteral("Gone Customer"), true), fields);
    PrinterService service = printer();
    const auto doc = await(service.receiptDocument(orderId));
    EXPECT_TRUE(doc.lines().contains("Customer: Gone Customer"));
}

TEST_F(PrinterServiceTest, OrderOfAnotherBusinessUsesThatBusinessSettings)
{
    addSettings();
    // The second business has its own settings with a different shop name, and the order in that
    // business must print that name on its first line.
    addSettings([](db::ShopSettingsCompanion &s) { s.shopName = QStringLiteral("Other Shop"); }, QStringLiteral("biz2"));
    OrderFields fields;
    fields.businessId = QStringLiteral("biz2");
    const QString orderId = addOrder(addCustomer(), fields);
    PrinterService service = printer();
    EXPECT_EQ(await(service.receiptDocument(orderId)).lines().first(), "Other Shop");
}

TEST_F(PrinterServiceTest, LogoFailuresStillPrint)
{
    TinyServer ok(200, pngBytes());
    TinyServer notFound(404, pngBytes());
    TinyServer htmlPage(200, "<html>oops</html>");
    // This server never answers, so the 400 ms logoTimeout below bounds how long that case takes.
    TinyServer hang(200, {}, true);
    const QString logoFile = dataDir.filePath("logo.png");
    {
        QFile f(logoFile);
        f.open(QIODevice::WriteOnly);
        f.write(pngBytes());
    }
    const QString junkFile = dataDir.filePath("junk.png");
    {
        QFile f(junkFile);
        f.open(QIODevice::WriteOnly);
        f.write("not an image");
    }
    // Only a readable image from a local file or from a 200 response counts as a logo. Each
    // failure, from a 404 carrying image bytes to a refused connection on port 1, must still
    // print, just without an ImageBlock.
    const struct {
        const char *what;
        QString path;
        bool logo;
    } cases[] = {
        {"local file", logoFile, true},
        {"over http", ok.url(), true},
        {"missing file", dataDir.filePath("missing.png"), false},
        {"undecodable file", junkFile, false},
        {"404 with image bytes", notFound.url(), false},
        {"error page", htmlPage.url(), false},
        {"server that never answers", hang.url(), false},
        {"refused connection", QStringLiteral("http://127.0.0.1:1/logo.png"), false},
    };
    const QString settingsId = addSettings();
    const QString orderId = addFullOrder();
    PrinterOptions options;
    // Shortens the wait on the hanging server so the whole loop stays fast.
    options.logoTimeout = std::chrono::milliseconds(400);
    PrinterService service = printer(options);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db::ShopSettingsCompanion change;
        change.logoPath = c.path;
        // Only logoPath changes on the settings row before each print; the rest of the settings
        // stay as addSettings made them.
        await(database().update(change, database().shopSettings().id.eq(settingsId)));
        EXPECT_EQ(await(service.printReceipt(orderId)), PrintOutcome::printed);
        EXPECT_EQ(hasLogo(dialog.documents.back()), c.logo);
    }
    // The stub alone loads no logo at all: the hanging server sees no request.
    db::ShopSettingsCompanion change;
    change.logoPath = hang.url();
    await(database().update(change, database().shopSettings().id.eq(settingsId)));
    // Counts the connections made so far, so that only requests from the stub print are checked.
    const qsizetype before = qsizetype(hang.sockets.size());
    await(service.printReceipt(orderId, PrintMode::claimStubOnly));
    QTest::qWait(50); // bounded on purpose: no request may arrive late
    EXPECT_EQ(qsizetype(hang.sockets.size()), before);
}

TEST_F(PrinterServiceTest, PdfOnTheRoll)
{
    addSettings();
    const QString orderId = addFullOrder();
    PrinterService service = printer();
    const QByteArray pdf = await(service.receiptPdf(orderId));
    // QUORVANE_RECEIPT_SAMPLE=file.pdf keeps this receipt (the picture in docs/ is made from it).
    if (const QString sample = qEnvironmentVariable("QUORVANE_RECEIPT_SAMPLE"); !sample.isEmpty()) {
        QFile out(sample);
        if (out.open(QIODevice::WriteOnly))
            out.write(pdf);
    }
    int pages = 0;
    // pdfPageSize also reports the page count through the pointer; the receipt must fit on one
    // page.
    const QSizeF size = pdfPageSize(pdf, dataDir.path(), &pages);
    EXPECT_EQ(pages, 1);
    // 227 points is about 80 mm, the roll width; the height is left to grow with the content.
    EXPECT_NEAR(size.width(), 227, 0.5);

    // -layout keeps each label and its amount on the same text line, so lines like "PHP 250.00"
    // can be matched whole.
    const QString text = QString::fromUtf8(poppler("pdftotext", pdf, {"-layout"}, dataDir.path()));
    // Each line only needs to appear somewhere in the extracted text; the failure message prints
    // both the missing line and the whole text.
    for (const char *line : {"Bubbles Laundry", "Order: QV-MAIN-20260307-150500", "Claim: Ab3xQ9",
                             "Customer: Maria Santos", "Date: Mar 07, 2026 - 03:05 PM", "Type: WALKIN", "ITEMS",
                             "5.0kg regularClothes", "PHP 250.00", "2.5kg bedsheets", "Wash & Fold (2x)",
                             "x2 Fabric Softener", "SUBTOTAL", "PHP 1,234.56", "BALANCE", "PHP 234.56",
                             "Salamat po!", "CUSTOMER COPY", "Claim #: Ab3xQ9", "Present this for pickup"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    // Amounts are written with "PHP", never the peso sign.
    EXPECT_FALSE(text.contains(QStringLiteral("₱")));

    // More lines make a taller page.
    addItem(orderId, QStringLiteral("blankets"), 1.0, 100, 100);
    addItem(orderId, QStringLiteral("curtains"), 1.0, 100, 100);
    const QSizeF taller = pdfPageSize(await(service.receiptPdf(orderId)), dataDir.path());
    EXPECT_GT(taller.height(), size.height() + 10);
    EXPECT_NEAR(taller.width(), 227, 0.5);
}

TEST_F(PrinterServiceTest, ClaimCodeReadsBackFromTheRenderedQr)
{
    OrderFields fields;
    fields.claim = QStringLiteral("xY7kLm2Q");
    const QString orderId = addOrder(addCustomer(), fields);
    PrinterService service = printer();
    for (const PrintMode mode : {PrintMode::full, PrintMode::claimStubOnly}) {
        // The page is rendered to an image, and the claim code must decode from its QR in both the
        // full and the stub layouts.
        const QImage page = pdfImage(await(service.receiptPdf(orderId, mode)), dataDir.path());
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(decodeQr(page), std::optional<QString>(QStringLiteral("xY7kLm2Q"))) << toString(mode).toStdString();
    }
}

TEST_F(PrinterServiceTest, CustomerQrSheet)
{
    addSettings();
    db::Customer customer;
    customer.id = QStringLiteral("c1");
    customer.businessId = QStringLiteral("biz");
    customer.name = QStringLiteral("Jose Cruz");
    customer.phone = QStringLiteral("0917 123 4567");
    PrinterService service = printer();
    // The customer sheet reaches the dialog as a PDF, in dialog.pdfs, not as a receipt document.
    EXPECT_EQ(await(service.printCustomerQr(customer)), PrintOutcome::printed);
    ASSERT_EQ(dialog.pdfs.size(), 1u);
    const QString text = QString::fromUtf8(poppler("pdftotext", dialog.pdfs[0], {"-layout"}, dataDir.path()));
    for (const char *line : {"Bubbles Laundry", "Jose Cruz", "0917 123 4567", "Show this at the counter"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    // The sheet's QR encodes the customer's name, and the sheet uses the same roll width as
    // receipts.
    EXPECT_EQ(decodeQr(pdfImage(dialog.pdfs[0], dataDir.path())), std::optional<QString>(QStringLiteral("Jose Cruz")));
    EXPECT_NEAR(pdfPageSize(dialog.pdfs[0], dataDir.path()).width(), 227, 0.5);
}

TEST_F(PrinterServiceTest, NextPrintFollowsChangedSwitches)
{
    const QString settingsId = addSettings();
    const QString orderId = addFullOrder();
    PrinterService service = printer();
    EXPECT_TRUE(await(service.receiptDocument(orderId)).lines().contains("CUSTOMER COPY"));
    db::ShopSettingsCompanion change;
    change.showClaimStub = false;
    // Turns off the claim stub. The next receiptDocument reads the settings again, so the customer
    // copy disappears without a new service.
    await(database().update(change, database().shopSettings().id.eq(settingsId)));
    EXPECT_FALSE(await(service.receiptDocument(orderId)).lines().contains("CUSTOMER COPY"));
}
