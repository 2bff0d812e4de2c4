/*
 * Builds receipt and customer-QR pages as flat lists of blocks, plus the text helpers they print
 * through. buildReceipt reads an already loaded ReceiptData and appends blocks top to bottom. Each
 * optional section goes through isEnabled, which combines the print mode with the shop's switches
 * via switchValue. Every shop-supplied or order-supplied string passes through cleanText before it
 * becomes a block, so the receipt font can show it. Money goes through receiptMoney and weights
 * through formatWeight.
 */
#include "core/receipt/receipt_document.h"

#include "core/utils/date_utils.h"
#include "core/utils/money_utils.h"

#include <QStringList>

namespace qv {

// Any value outside the three enumerators falls through the switch and gives an empty string.
QString toString(PrintMode mode)
{
    switch (mode) {
    case PrintMode::full:
        return QStringLiteral("PrintMode.full");
    case PrintMode::receiptOnly:
        return QStringLiteral("PrintMode.receiptOnly");
    case PrintMode::claimStubOnly:
        return QStringLiteral("PrintMode.claimStubOnly");
    }
    return {};
}

namespace receipt {

namespace {

// The grey used only for the divider and dashed cut line that separate the receipt from its claim
// stub.
const QColor kCutGrey(158, 158, 158);

// Builds a text block with only the fields the receipt varies; colour and spacing keep the
// TextBlock defaults.
TextBlock text(QString value, qreal size, bool bold = false, Align align = Align::left)
{
    TextBlock block;
    block.text = std::move(value);
    block.size = size;
    block.bold = bold;
    block.align = align;
    return block;
}

RowBlock row(QString left, QString right, qreal size, bool bold = false)
{
    return RowBlock{std::move(left), std::move(right), size, bold};
}

// An absent optional address or phone becomes an empty string, so the line is still pushed, just
// blank.
QString orEmpty(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

} // namespace

QStringList ReceiptDocument::lines() const
{
    QStringList out;
    // Only text and row blocks yield lines; dividers, gaps, images and QR codes add nothing, so
    // the list holds no placeholders for them.
    for (const Block &block : blocks) {
        if (const auto *t = std::get_if<TextBlock>(&block))
            out << t->text;
        else if (const auto *r = std::get_if<RowBlock>(&block))
            out << r->left + QLatin1Char(' ') + r->right;
    }
    return out;
}

QString cleanText(const QString &text)
{
    // The replaced characters never appear in any replacement, so the order of the replacements
    // does not change the result.
    QString out = text;
    out.replace(QStringLiteral("₱"), QStringLiteral("PHP "));
    out.replace(QStringLiteral("•"), QStringLiteral("-"));
    out.replace(QStringLiteral("—"), QStringLiteral("--"));
    out.replace(QStringLiteral("’"), QStringLiteral("'"));
    out.replace(QStringLiteral("“"), QStringLiteral("\""));
    out.replace(QStringLiteral("”"), QStringLiteral("\""));
    return out;
}

QString receiptMoney(qint64 centavos)
{
    return cleanText(MoneyUtils::format(centavos));
}

QString formatWeight(double kilograms)
{
    // The 'f' format with FloatingPointShortest gives the fewest digits that read back exactly,
    // without an exponent; 5 gives "5" and 2.5 gives "2.5".
    QString digits = QString::number(kilograms, 'f', QLocale::FloatingPointShortest);
    // The 'n' and 'i' tests keep "nan" and "inf" from becoming "nan.0" or "inf.0"; only a plain
    // whole number such as "5" gets ".0".
    if (!digits.contains(QLatin1Char('.')) && !digits.contains(QLatin1Char('n')) && !digits.contains(QLatin1Char('i')))
        digits += QStringLiteral(".0");
    return digits;
}

bool switchValue(const db::ShopSetting &s, const QString &key)
{
    // Maps each switch key to the matching bool column, so one lookup serves every section. Built
    // once on first call.
    static const std::vector<std::pair<QString, bool db::ShopSetting::*>> columns{
        {QStringLiteral("showLogo"), &db::ShopSetting::showLogo},
        {QStringLiteral("showShopName"), &db::ShopSetting::showShopName},
        {QStringLiteral("showContact"), &db::ShopSetting::showContact},
        {QStringLiteral("showAddress"), &db::ShopSetting::showAddress},
        {QStringLiteral("showService"), &db::ShopSetting::showService},
        {QStringLiteral("showDate"), &db::ShopSetting::showDate},
        {QStringLiteral("showType"), &db::ShopSetting::showType},
        {QStringLiteral("showLaundryItems"), &db::ShopSetting::showLaundryItems},
        {QStringLiteral("showAddOns"), &db::ShopSetting::showAddOns},
        {QStringLiteral("showSubtotal"), &db::ShopSetting::showSubtotal},
        {QStringLiteral("showTotal"), &db::ShopSetting::showTotal},
        {QStringLiteral("showPaid"), &db::ShopSetting::showPaid},
        {QStringLiteral("showBalance"), &db::ShopSetting::showBalance},
        {QStringLiteral("showClaimStub"), &db::ShopSetting::showClaimStub},
    };
    // A linear search over the fourteen entries; a key not in the table falls through to true.
    for (const auto &[name, member] : columns) {
        if (name == key)
            return s.*member;
    }
    return true;
}

bool isEnabled(const QString &key, PrintMode mode, const std::optional<db::ShopSetting> &settings)
{
    // In claimStubOnly mode the stub key is the only one that passes, so every receipt section is
    // off and the stub is always on, whatever the shop's switch says.
    const bool stub = key == QLatin1String("showClaimStub");
    if (mode == PrintMode::claimStubOnly)
        return stub;
    if (mode == PrintMode::receiptOnly && stub)
        return false;
    // Outside those two cases, a missing settings row turns every switch on.
    return !settings || switchValue(*settings, key);
}

bool wantsLogo(PrintMode mode, const std::optional<db::ShopSetting> &settings)
{
    // Without settings, isEnabled alone would say yes, so the settings and a non-empty logo path
    // are required as well.
    return isEnabled(QStringLiteral("showLogo"), mode, settings) && settings && settings->logoPath
        && !settings->logoPath->isEmpty();
}

ReceiptDocument buildReceipt(const ReceiptData &data, PrintMode mode)
{
    // Every optional section checks its switch through this lambda, with this print's mode and
    // settings.
    const auto on = [&](const char *key) { return isEnabled(QLatin1String(key), mode, data.settings); };
    const db::Order &order = data.order;
    const std::optional<db::ShopSetting> &settings = data.settings;

    ReceiptDocument doc;
    doc.title = QStringLiteral("Receipt %1").arg(order.orderNumber);
    auto &b = doc.blocks;

    // The whole receipt part is skipped for claimStubOnly; only the stub section below is printed.
    if (mode != PrintMode::claimStubOnly) {
        // The logo does not check showLogo itself; it is shown whenever the caller loaded a valid
        // image, which wantsLogo decides beforehand.
        if (data.logo && !data.logo->isNull())
            b.push_back(ImageBlock{*data.logo, 100});
        // With no settings row the switch is on and a fixed default name is printed in place of
        // the shop's.
        if (on("showShopName"))
            b.push_back(text(cleanText(settings ? settings->shopName : QStringLiteral("Quorvane")), 20, true, Align::center));
        if (on("showAddress"))
            b.push_back(text(cleanText(settings ? orEmpty(settings->address) : QString()), 10, false, Align::center));
        if (on("showContact"))
            b.push_back(text(cleanText(settings ? orEmpty(settings->phone) : QString()), 10, false, Align::center));
        b.push_back(DividerBlock{});
        // The order, claim and customer lines are printed whatever the switches say.
        b.push_back(text(cleanText(QStringLiteral("Order: ") + order.orderNumber), 12, true));
        b.push_back(text(cleanText(QStringLiteral("Claim: ") + order.claimNumber), 12, true));
        b.push_back(text(cleanText(QStringLiteral("Customer: ") + data.customer.name), 12, true));
        if (on("showDate"))
            b.push_back(text(cleanText(QStringLiteral("Date: ") + DateUtils::formatDateTime(order.createdAt)), 10));
        if (on("showType"))
            b.push_back(text(QStringLiteral("Type: ") + order.orderType.toUpper(), 10));
        b.push_back(DividerBlock{});

        if (on("showLaundryItems")) {
            b.push_back(text(QStringLiteral("ITEMS"), 12, true));
            // One row per weight line, for example 5 kg gives "5.0kg " followed by the category on
            // the left and its subtotal on the right.
            for (const auto &item : data.items)
                b.push_back(row(formatWeight(item.weight) + QStringLiteral("kg ") + item.category,
                                receiptMoney(item.subtotal), 10));
        }
        // Unlike the items section, the services and add-on headings are left out when there are
        // no lines to list.
        if (on("showService") && !data.services.empty()) {
            b.push_back(GapBlock{8});
            b.push_back(text(QStringLiteral("SERVICES"), 12, true));
            for (const auto &service : data.services)
                b.push_back(row(service.serviceName + QStringLiteral(" (") + QString::number(service.quantity)
                                    + QStringLiteral("x)"),
                                receiptMoney(service.subtotal), 10));
        }
        if (on("showAddOns") && !data.addOns.empty()) {
            b.push_back(GapBlock{8});
            b.push_back(text(QStringLiteral("ADD-ONS"), 12, true));
            for (const auto &addOn : data.addOns)
                b.push_back(row(QStringLiteral("x") + QString::number(addOn.quantity) + QLatin1Char(' ')
                                    + addOn.productName,
                                receiptMoney(addOn.totalPrice), 10));
        }
        b.push_back(DividerBlock{});

        // The order keeps no subtotal of its own: both rows show the total.
        if (on("showSubtotal"))
            b.push_back(row(QStringLiteral("SUBTOTAL"), receiptMoney(order.totalAmount), 12));
        if (on("showTotal"))
            b.push_back(row(QStringLiteral("TOTAL"), receiptMoney(order.totalAmount), 14, true));
        if (on("showPaid"))
            b.push_back(row(QStringLiteral("PAID"), receiptMoney(order.amountPaid), 12));
        if (on("showBalance"))
            b.push_back(row(QStringLiteral("BALANCE"), receiptMoney(order.balance), 12));
        b.push_back(GapBlock{16});
        // With no settings row a fixed thank-you line replaces the shop's footer.
        b.push_back(text(cleanText(settings ? settings->receiptFooter : QStringLiteral("Thank you!")), 10, false,
                         Align::center));
    }

    // This stays on in claimStubOnly and off in receiptOnly; in full mode the shop's showClaimStub
    // switch decides.
    if (on("showClaimStub")) {
        // The grey divider and dashed cut line go in only when a receipt precedes the stub; a stub
        // printed alone starts with its heading.
        if (mode != PrintMode::claimStubOnly) {
            b.push_back(DividerBlock{1, 1, kCutGrey});
            TextBlock cut = text(QStringLiteral("- - - - - - - - - - - - - - - - - - - -"), 8);
            cut.color = kCutGrey;
            cut.spaceAbove = 4;
            cut.spaceBelow = 4;
            b.push_back(cut);
        }
        b.push_back(text(QStringLiteral("CUSTOMER COPY"), 14, true, Align::center));
        b.push_back(GapBlock{8});
        // The QR code encodes the claim number, the same text printed under it.
        b.push_back(QrBlock{order.claimNumber, 80, 4});
        b.push_back(text(cleanText(QStringLiteral("Claim #: ") + order.claimNumber), 14, true, Align::center));
        b.push_back(text(cleanText(QStringLiteral("Customer: ") + data.customer.name), 12, true, Align::center));
        b.push_back(text(QStringLiteral("Present this for pickup"), 10, false, Align::center));
    }
    return doc;
}

// The shop name heading appears only when there is a settings row, and the phone line only when
// the customer has a non-empty phone.
ReceiptDocument buildCustomerQrSheet(const db::Customer &customer, const std::optional<db::ShopSetting> &settings)
{
    ReceiptDocument doc;
    doc.title = QStringLiteral("Customer QR %1").arg(customer.name);
    auto &b = doc.blocks;
    if (settings)
        b.push_back(text(cleanText(settings->shopName), 16, true, Align::center));
    b.push_back(GapBlock{8});
    b.push_back(text(cleanText(customer.name), 14, true, Align::center));
    if (customer.phone && !customer.phone->isEmpty())
        b.push_back(text(cleanText(*customer.phone), 12, false, Align::center));
    b.push_back(GapBlock{12});
    // The QR payload is the customer's name as stored, not the cleaned text shown above it.
    b.push_back(QrBlock{customer.name, 120, 4});
    b.push_back(GapBlock{12});
    b.push_back(text(QStringLiteral("Show this at the counter"), 10, false, Align::center));
    return doc;
}

} // namespace receipt
} // namespace qv
