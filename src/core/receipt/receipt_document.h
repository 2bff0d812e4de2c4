#pragma once

// The printed page as a list of blocks, filled from the order by plain
// functions; one painter (services/receipt_painter) draws it on a PDF page
// or a printer, so tests can read the blocks and the PDF alike.

#include "core/database/tables/customers.h"
#include "core/database/tables/order_lines.h"
#include "core/database/tables/orders.h"
#include "core/database/tables/shop_settings.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace qv {

// What a receipt print contains.
enum class PrintMode {
    full,          // the receipt and, when the shop's settings show it, the claim stub
    receiptOnly,   // the receipt without claim stub
    claimStubOnly, // only the claim stub
};

// "PrintMode.full", "PrintMode.receiptOnly", "PrintMode.claimStubOnly".
QString toString(PrintMode mode);

namespace receipt {

// 80 mm in points, and the space kept free on every side of the roll page.
inline constexpr qreal kRollWidth = 226.77;
inline constexpr qreal kPageMargin = 8.0;

enum class Align { left, center };

struct TextBlock {
    QString text;
    qreal size = 12;
    bool bold = false;
    Align align = Align::left;
    QColor color = Qt::black;
    qreal spaceAbove = 0;
    qreal spaceBelow = 0;

    bool operator==(const TextBlock &) const = default;
};

// Left text at the left edge (wrapping in the width the right text leaves),
// right text at the right edge, both centred vertically.
struct RowBlock {
    QString left;
    QString right;
    qreal size = 12;
    bool bold = false;

    bool operator==(const RowBlock &) const = default;
};

// A line of `thickness` centred in a band `band` high.
struct DividerBlock {
    qreal band = 16;
    qreal thickness = 1;
    QColor color = Qt::black;

    bool operator==(const DividerBlock &) const = default;
};

struct GapBlock {
    qreal height = 0;

    bool operator==(const GapBlock &) const = default;
};

// Fitted inside maxSide x maxSide keeping its proportions, centred.
struct ImageBlock {
    QImage image;
    qreal maxSide = 100;

    bool operator==(const ImageBlock &other) const { return maxSide == other.maxSide && image == other.image; }
};

// A QR code (level L) of `payload`, `side` points square, centred, with a
// blank quiet zone of `quietModules` modules above and below it.
struct QrBlock {
    QString payload;
    qreal side = 80;
    int quietModules = 4;

    bool operator==(const QrBlock &) const = default;
};

using Block = std::variant<TextBlock, RowBlock, DividerBlock, GapBlock, ImageBlock, QrBlock>;

// One page of the roll: as wide as the roll, as tall as its blocks.
struct ReceiptDocument {
    QString title;
    qreal pageWidth = kRollWidth;
    qreal margin = kPageMargin;
    std::vector<Block> blocks;

    qreal contentWidth() const { return pageWidth - 2 * margin; }
    // Every text of the page in order (rows as "left right"), for tests and logs.
    QStringList lines() const;
};

// Everything one receipt shows, already loaded.
struct ReceiptData {
    db::Order order;
    db::Customer customer;
    std::vector<db::OrderItem> items;
    std::vector<db::OrderService> services;
    std::vector<db::OrderAddOn> addOns;
    std::optional<db::ShopSetting> settings;
    // The decoded shop logo; nothing when none was loaded.
    std::optional<QImage> logo;
};

// Replaces the characters the receipt font cannot show: "₱" -> "PHP ",
// "•" -> "-", "—" -> "--", "’" -> "'", "“" and "”" -> '"'.
QString cleanText(const QString &text);

// An amount in centavos as printed: "PHP 1,234.56".
QString receiptMoney(qint64 centavos);

// The shortest decimal that reads back as the same number, with at least
// one digit after the point: 5 -> "5.0", 2.5 -> "2.5".
QString formatWeight(double kilograms);

// Whether the receipt section with this switch key is printed in `mode`.
// claimStubOnly prints the stub alone; receiptOnly never the stub; otherwise
// the shop's switch decides, and without a settings row every switch is on.
bool isEnabled(const QString &key, PrintMode mode, const std::optional<db::ShopSetting> &settings);

// The shop's switch of that key; unknown keys count as on.
bool switchValue(const db::ShopSetting &settings, const QString &key);

// Whether the shop's logo is to be loaded for this print.
bool wantsLogo(PrintMode mode, const std::optional<db::ShopSetting> &settings);

// The receipt page (and its claim stub) of one order.
ReceiptDocument buildReceipt(const ReceiptData &data, PrintMode mode);

// The small sheet with the customer's name as a QR code.
ReceiptDocument buildCustomerQrSheet(const db::Customer &customer, const std::optional<db::ShopSetting> &settings);

} // namespace receipt
} // namespace qv
