/*
 * Checks the receipt model that the painter prints: the text cleaner, the money and weight
 * formats, how the print mode and the shop's switches decide each section, and what buildReceipt
 * and buildCustomerQrSheet put into a document. Each test starts from the in-memory shop() and
 * order() values and changes a field or two. It then reads the document through lines() or walks
 * its blocks variant for QrBlock, ImageBlock and GapBlock entries. The last test passes built
 * documents to documentHeight and rollPageLayout to check that the layout follows the content.
 */
#include "core/receipt/receipt_document.h"
#include "services/receipt_painter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::receipt;

namespace {

// A settings row with every show switch on. Its name, footer and address carry em dashes and curly
// quotes, so the tests can see which fields are cleaned.
db::ShopSetting shop()
{
    db::ShopSetting s;
    s.id = QStringLiteral("s1");
    s.businessId = QStringLiteral("biz");
    s.shopName = QStringLiteral("Bubbles — Laundry");
    s.address = QStringLiteral("12 Rizal St.");
    s.phone = QStringLiteral("0917 555 0101");
    s.receiptFooter = QStringLiteral("Salamat — “come again”");
    s.logoPath = QStringLiteral("/tmp/logo.png");
    s.showLogo = s.showShopName = s.showContact = s.showAddress = s.showService = s.showDate = s.showType = true;
    s.showLaundryItems = s.showAddOns = s.showSubtotal = s.showTotal = s.showPaid = s.showBalance = true;
    s.showClaimStub = true;
    return s;
}

// An order whose paid amount equals its total, so the balance is 0. It has one item, one service
// and one add-on, plus a delivery fee, and shop() as its settings. Amounts are in hundredths, so
// 123456 prints as PHP 1,234.56.
ReceiptData order()
{
    ReceiptData d;
    d.order.id = QStringLiteral("o1");
    d.order.businessId = QStringLiteral("biz");
    d.order.orderNumber = QStringLiteral("QV-MAIN-20260307-150500");
    d.order.claimNumber = QStringLiteral("Ab3xQ9");
    d.order.orderType = QStringLiteral("walkin");
    d.order.totalAmount = 123456;
    d.order.amountPaid = 123456;
    d.order.balance = 0;
    // The fee is set, yet RowsAndWhatIsCleaned expects no Delivery line when the order type is not
    // a delivery.
    d.order.deliveryFee = 5000;
    d.order.createdAt = QDateTime(QDate(2026, 3, 7), QTime(15, 5), QTimeZone::systemTimeZone());
    // The curly apostrophe lets the tests see that the customer line is cleaned.
    d.customer.name = QStringLiteral("Maria’s Shop");
    db::OrderItem item;
    item.category = QStringLiteral("regularClothes");
    item.weight = 5.0;
    item.subtotal = 25000;
    d.items.push_back(item);
    db::OrderService service;
    service.serviceName = QStringLiteral("Wash • Fold");
    service.quantity = 2;
    service.subtotal = 24000;
    d.services.push_back(service);
    db::OrderAddOn addOn;
    addOn.productName = QStringLiteral("Softener “blue”");
    addOn.quantity = 3;
    addOn.totalPrice = 4500;
    d.addOns.push_back(addOn);
    d.settings = shop();
    return d;
}

// Whole-line match: a line counts only if it equals the text exactly, so a label with a different
// value does not match.
bool has(const ReceiptDocument &doc, const QString &line)
{
    return doc.lines().contains(line);
}

// Prefix match, for lines whose tail varies with the settings, such as the footer or the date.
bool hasPrefix(const ReceiptDocument &doc, const QString &prefix)
{
    for (const QString &line : doc.lines())
        if (line.startsWith(prefix))
            return true;
    return false;
}

// Counts QR blocks; the tests expect one when the claim stub prints and none otherwise.
int qrCount(const ReceiptDocument &doc)
{
    int n = 0;
    for (const Block &b : doc.blocks)
        n += std::holds_alternative<QrBlock>(b) ? 1 : 0;
    return n;
}

bool hasImage(const ReceiptDocument &doc)
{
    for (const Block &b : doc.blocks)
        if (std::holds_alternative<ImageBlock>(b))
            return true;
    return false;
}

} // namespace

// Each case shows one substitution. The peso sign becomes "PHP " with a trailing space, so "₱₱"
// gives "PHP PHP ". A bullet becomes " - " and an em dash becomes "--". Curly quotes and
// apostrophes become straight ones. Other non-ASCII text such as é is kept, and a null string
// stays null.
TEST(ReceiptText, CleaningTable)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("₱1,234.56"), QStringLiteral("PHP 1,234.56")},
        {QStringLiteral("Mar 07, 2026 • 03:05 PM"), QStringLiteral("Mar 07, 2026 - 03:05 PM")},
        {QStringLiteral("a—b"), QStringLiteral("a--b")},
        {QStringLiteral("Maria’s"), QStringLiteral("Maria's")},
        {QStringLiteral("“quoted”"), QStringLiteral("\"quoted\"")},
        {QStringLiteral("₱₱"), QStringLiteral("PHP PHP ")},
        {QStringLiteral("plain ASCII é"), QStringLiteral("plain ASCII é")},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        // Labels a failing case with its input, since the loop would otherwise report only the
        // line.
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(cleanText(c.in), c.out);
    }
}

// receiptMoney reads hundredths: 150 gives PHP 1.50 and 0 gives PHP 0.00. formatWeight keeps at
// least one decimal, so 5.0 and 1e6 show ".0". Beyond that it prints as many digits as the double
// holds: 12.75 keeps two decimals, and 0.1 + 0.2 prints its full seventeen.
TEST(ReceiptText, MoneyAndWeight)
{
    EXPECT_EQ(receiptMoney(123456), QStringLiteral("PHP 1,234.56"));
    EXPECT_EQ(receiptMoney(0), QStringLiteral("PHP 0.00"));
    EXPECT_EQ(receiptMoney(150), QStringLiteral("PHP 1.50"));
    const struct {
        double kg;
        const char *text;
    } weights[] = {{5.0, "5.0"}, {2.5, "2.5"}, {0.0, "0.0"}, {0.1, "0.1"}, {12.75, "12.75"}, {1e6, "1000000.0"},
                   {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto &w : weights)
        EXPECT_EQ(formatWeight(w.kg), QLatin1String(w.text)) << w.kg;
}

// The print mode is weighed before the shop's switch. receiptOnly hides the stub even with its
// switch on. claimStubOnly shows the stub with its switch off and hides the date with its switch
// on. The switch decides only in full mode. Without a settings row (nullopt), the date and logo
// switches tested here count as on.
TEST(ReceiptSwitches, ModeDecidesBeforeTheShop)
{
    db::ShopSetting off = shop();
    off.showDate = false;
    off.showClaimStub = false;
    const struct {
        const char *key;
        PrintMode mode;
        std::optional<db::ShopSetting> settings;
        bool expected;
    } cases[] = {
        {"showClaimStub", PrintMode::full, shop(), true},
        {"showClaimStub", PrintMode::full, off, false},
        {"showClaimStub", PrintMode::receiptOnly, shop(), false},
        {"showClaimStub", PrintMode::claimStubOnly, off, true},
        {"showDate", PrintMode::claimStubOnly, shop(), false},
        {"showDate", PrintMode::receiptOnly, off, false},
        {"showDate", PrintMode::full, std::nullopt, true},
        {"showClaimStub", PrintMode::receiptOnly, std::nullopt, false},
        {"showLogo", PrintMode::receiptOnly, std::nullopt, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + toString(c.mode).toStdString());
        EXPECT_EQ(isEnabled(QLatin1String(c.key), c.mode, c.settings), c.expected);
    }
    // The qualified name also labels each SCOPED_TRACE above.
    EXPECT_EQ(toString(PrintMode::claimStubOnly), QStringLiteral("PrintMode.claimStubOnly"));
}

// For each mode and switch mix, checks which parts appear: the receipt body (order line and
// footer), the claim stub with its single QR, the dashed cut line, and the date. Across these
// cases the cut line shows only when both the receipt and the stub print.
TEST(ReceiptDocumentBuild, ModesAndSwitches)
{
    db::ShopSetting allOff = shop();
    allOff.showLogo = allOff.showShopName = allOff.showContact = allOff.showAddress = allOff.showService = false;
    allOff.showDate = allOff.showType = allOff.showLaundryItems = allOff.showAddOns = allOff.showSubtotal = false;
    allOff.showTotal = allOff.showPaid = allOff.showBalance = allOff.showClaimStub = false;
    db::ShopSetting noStub = shop();
    noStub.showClaimStub = false;

    const struct {
        const char *what;
        PrintMode mode;
        std::optional<db::ShopSetting> settings;
        bool receipt;
        bool stub;
        bool cutMarks;
        bool date;
    } cases[] = {
        {"full, all on", PrintMode::full, shop(), true, true, true, true},
        {"full, stub switch off", PrintMode::full, noStub, true, false, false, true},
        {"receipt only ignores the stub switch", PrintMode::receiptOnly, shop(), true, false, false, true},
        {"stub only with every switch off", PrintMode::claimStubOnly, allOff, false, true, false, false},
        {"full, no settings row", PrintMode::full, std::nullopt, true, true, true, true},
        {"full, every switch off", PrintMode::full, allOff, true, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ReceiptData data = order();
        data.settings = c.settings;
        // A logo is always supplied, so in the stub-only case the missing image comes from the
        // mode, not from a lack of a picture.
        data.logo = QImage(10, 10, QImage::Format_RGB32);
        const ReceiptDocument doc = buildReceipt(data, c.mode);
        EXPECT_EQ(has(doc, QStringLiteral("Order: QV-MAIN-20260307-150500")), c.receipt);
        // The footer is either the default text or the shop's cleaned footer, which begins
        // "Salamat".
        EXPECT_EQ(hasPrefix(doc, QStringLiteral("Thank you!")) || hasPrefix(doc, QStringLiteral("Salamat")), c.receipt);
        EXPECT_EQ(has(doc, QStringLiteral("CUSTOMER COPY")), c.stub);
        EXPECT_EQ(qrCount(doc), c.stub ? 1 : 0);
        EXPECT_EQ(has(doc, QStringLiteral("- - - - - - - - - - - - - - - - - - - -")), c.cutMarks);
        EXPECT_EQ(hasPrefix(doc, QStringLiteral("Date: ")), c.date);
        if (c.mode == PrintMode::claimStubOnly) {
            // In stub-only mode the document holds exactly these four lines, with the customer's
            // apostrophe cleaned.
            EXPECT_EQ(doc.lines(), (QStringList{QStringLiteral("CUSTOMER COPY"), QStringLiteral("Claim #: Ab3xQ9"),
                                                QStringLiteral("Customer: Maria's Shop"),
                                                QStringLiteral("Present this for pickup")}));
            EXPECT_FALSE(hasImage(doc));
        }
    }
}

// With no settings row the header falls back to a default shop name. It is followed by empty
// address and phone lines that still count as lines, and the footer is "Thank you!". No image is
// drawn because wantsLogo is false for full mode without settings.
TEST(ReceiptDocumentBuild, NoSettingsRowGivesTheDefaults)
{
    ReceiptData data = order();
    data.settings.reset();
    const ReceiptDocument doc = buildReceipt(data, PrintMode::full);
    const QStringList lines = doc.lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Quorvane"));
    EXPECT_EQ(lines[1], QString()); // address
    EXPECT_EQ(lines[2], QString()); // phone
    EXPECT_TRUE(has(doc, QStringLiteral("Thank you!")));
    EXPECT_FALSE(hasImage(doc));
    EXPECT_FALSE(wantsLogo(PrintMode::full, std::nullopt));
}

// Shows which fields pass through cleanText. The shop name, customer, date and footer do. The
// order type is only upper-cased, and item, service and add-on texts print as stored. Each row
// joins quantity, text and the PHP amount on one line, for example 25000 as "5.0kg regularClothes
// PHP 250.00".
TEST(ReceiptDocumentBuild, RowsAndWhatIsCleaned)
{
    ReceiptData data = order();
    data.order.orderType = QStringLiteral("pick—up");
    const ReceiptDocument doc = buildReceipt(data, PrintMode::full);
    const QStringList expected[] = {
        {QStringLiteral("Bubbles -- Laundry")},
        {QStringLiteral("Claim: Ab3xQ9")},
        {QStringLiteral("Customer: Maria's Shop")},
        {QStringLiteral("Date: Mar 07, 2026 - 03:05 PM")},
        // the order type and the row texts are printed as stored
        {QStringLiteral("Type: PICK—UP")},
        {QStringLiteral("5.0kg regularClothes PHP 250.00")},
        {QStringLiteral("Wash • Fold (2x) PHP 240.00")},
        {QStringLiteral("x3 Softener “blue” PHP 45.00")},
        {QStringLiteral("SUBTOTAL PHP 1,234.56")},
        {QStringLiteral("TOTAL PHP 1,234.56")},
        {QStringLiteral("PAID PHP 1,234.56")},
        {QStringLiteral("BALANCE PHP 0.00")},
        {QStringLiteral("Salamat -- \"come again\"")},
        {QStringLiteral("Claim #: Ab3xQ9")},
    };
    for (const auto &line : expected)
        EXPECT_TRUE(has(doc, line.front())) << line.front().toStdString() << "\n" << doc.lines().join('\n').toStdString();
    // deliveryFee is 5000, but with a non-delivery type no Delivery row prints.
    EXPECT_FALSE(hasPrefix(doc, QStringLiteral("Delivery")));
    // The QR holds the claim code as stored.
    for (const Block &b : doc.blocks) {
        if (const auto *qr = std::get_if<QrBlock>(&b)) {
            EXPECT_EQ(qr->payload, QStringLiteral("Ab3xQ9"));
        }
    }
}

// With all three lists empty, the ITEMS heading still prints while SERVICES and ADD-ONS drop out.
// Only one 8-high gap is left, before the stub's QR.
TEST(ReceiptDocumentBuild, EmptyListsAndHeadings)
{
    ReceiptData data = order();
    data.items.clear();
    data.services.clear();
    data.addOns.clear();
    const ReceiptDocument doc = buildReceipt(data, PrintMode::full);
    EXPECT_TRUE(has(doc, QStringLiteral("ITEMS")));
    EXPECT_FALSE(has(doc, QStringLiteral("SERVICES")));
    EXPECT_FALSE(has(doc, QStringLiteral("ADD-ONS")));
    // Counts only gaps of height 8; gaps of other heights are not counted.
    int gaps8 = 0;
    for (const Block &b : doc.blocks)
        if (const auto *g = std::get_if<GapBlock>(&b))
            gaps8 += g->height == 8 ? 1 : 0;
    EXPECT_EQ(gaps8, 1); // only the stub's gap before the QR
}

// The customer QR sheet holds the shop's cleaned name when settings exist, the cleaned customer
// name, a phone line only when a phone is set, and a fixed prompt. The QR payload keeps the name
// uncleaned. Without settings the sheet still opens with a gap block.
TEST(ReceiptDocumentBuild, CustomerQrSheet)
{
    db::Customer customer;
    customer.name = QStringLiteral("Jose “Pepe” Cruz");
    customer.businessId = QStringLiteral("biz");
    const ReceiptDocument withShop = buildCustomerQrSheet(customer, shop());
    EXPECT_EQ(withShop.lines(), (QStringList{QStringLiteral("Bubbles -- Laundry"), QStringLiteral("Jose \"Pepe\" Cruz"),
                                             QStringLiteral("Show this at the counter")}));
    const ReceiptDocument bare = buildCustomerQrSheet(customer, std::nullopt);
    ASSERT_FALSE(bare.blocks.empty());
    EXPECT_TRUE(std::holds_alternative<GapBlock>(bare.blocks.front())); // the 8 pt gap stays
    customer.phone = QStringLiteral("0917");
    // Setting a phone adds it as a line of its own.
    EXPECT_TRUE(buildCustomerQrSheet(customer, std::nullopt).lines().contains(QStringLiteral("0917")));
    for (const Block &b : bare.blocks) {
        if (const auto *qr = std::get_if<QrBlock>(&b)) {
            EXPECT_EQ(qr->payload, QStringLiteral("Jose “Pepe” Cruz"));
        }
    }
}

// documentHeight grows with each extra line, and grows again when a long text wraps onto more
// lines of the roll. The page width stays at 226.77 points whatever the content holds.
TEST(ReceiptLayout, HeightGrowsWithLinesAndLongTextsWrap)
{
    ReceiptData data = order();
    const qreal base = documentHeight(buildReceipt(data, PrintMode::full));
    // A copy of the first item adds one more row.
    data.items.push_back(data.items.front());
    const qreal more = documentHeight(buildReceipt(data, PrintMode::full));
    EXPECT_GT(more, base);
    data.items.back().category = QStringLiteral("a very long category text that cannot fit on one line of the roll");
    EXPECT_GT(documentHeight(buildReceipt(data, PrintMode::full)), more);
    const QPageLayout layout = rollPageLayout(buildReceipt(data, PrintMode::full));
    EXPECT_NEAR(layout.fullRect(QPageLayout::Point).width(), 226.77, 0.01);
}
