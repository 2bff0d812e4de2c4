/*
 * Works out the height of a receipt document and paints it onto one roll page of any paged device,
 * or into a one-page PDF. Every length is in points: blockHeight measures each block against a
 * reference image of about 72 dpi, and paintDocument scales the painter from points to the
 * device's resolution. Both walk the same blocks with the same measurements, so the page set up
 * from documentHeight fits what is then painted. paintOnto sets the page layout before it begins
 * painting, and renderPdf wraps that in a PDF writer over a byte buffer.
 */
#include "services/receipt_painter.h"

#include "core/utils/qr_codes.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <stdexcept>

namespace qv::receipt {

namespace {

constexpr qreal kPointsPerInch = 72.0;
constexpr qreal kRowSpacing = 6.0;
constexpr int kTextFlags = Qt::TextWordWrap;

// Metrics are taken on a 72 dpi image, so one device unit is one point;
// the painter then scales points to whatever the device's resolution is.
class Metrics {
public:
    Metrics()
        : _reference(1, 1, QImage::Format_RGB32)
    {
        // 72 / 0.0254 rounds to 2835 dots per metre, which the image reports back as a logical 72
        // dpi, so measured sizes come out in points.
        const int dotsPerMeter = qRound(kPointsPerInch / 0.0254);
        _reference.setDotsPerMeterX(dotsPerMeter);
        _reference.setDotsPerMeterY(dotsPerMeter);
    }

    QFontMetricsF of(const QFont &font) const { return QFontMetricsF(font, &_reference); }
    int dpi() const { return _reference.logicalDpiY(); }

private:
    QImage _reference;
};

// A font of `size` points for a device of `dpi` that the painter has scaled
// by dpi / 72: its pixel size before the scale is `size`.
QFont receiptFont(qreal size, bool bold, int dpi)
{
    QFont font(kReceiptFontFamily);
    font.setStyleHint(QFont::Helvetica);
    // The point size is shrunk by 72 / dpi so that the painter's later scale by dpi / 72 restores
    // it. For example, at 300 dpi a 10-point request becomes 2.4 points, or 10 device pixels, and
    // the ×4.17 scale turns that into 41.7 pixels, which is 10 points at 300 dpi.
    font.setPointSizeF(size * kPointsPerInch / dpi);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

qreal wrappedHeight(const QFontMetricsF &fm, qreal width, const QString &text)
{
    // Empty text still takes one line's height, so an empty block does not collapse.
    if (text.isEmpty())
        return fm.height();
    // The 1e7 height leaves the wrap unbounded vertically, so only the width decides where lines
    // break.
    return fm.boundingRect(QRectF(0, 0, width, 1e7), kTextFlags, text).height();
}

QSizeF fittedImage(const ImageBlock &block)
{
    if (block.image.isNull() || block.image.width() <= 0 || block.image.height() <= 0)
        return {};
    // Fits the image inside a maxSide square and keeps its aspect ratio: a 400×200 image with
    // maxSide 100 becomes 100×50. A null or zero-sized image gives an empty size, which takes no
    // height and is not drawn.
    return QSizeF(block.image.size()).scaled(block.maxSide, block.maxSide, Qt::KeepAspectRatio);
}

// Modules per side of the payload's symbol, or 0 when it cannot be encoded.
struct QrShape {
    std::optional<QrCode> code;
    qreal quiet = 0;
};

QrShape qrShape(const QrBlock &block)
{
    QrShape shape;
    shape.code = QrCode::encode(block.payload);
    if (shape.code && shape.code->size() > 0)
        shape.quiet = block.quietModules * block.side / shape.code->size();
    return shape;
}

qreal rowRightWidth(const QFontMetricsF &fm, const RowBlock &row)
{
    return fm.horizontalAdvance(row.right);
}

qreal blockHeight(const Block &block, qreal width, const Metrics &metrics)
{
    if (const auto *t = std::get_if<TextBlock>(&block)) {
        const QFontMetricsF fm = metrics.of(receiptFont(t->size, t->bold, metrics.dpi()));
        return t->spaceAbove + wrappedHeight(fm, width, t->text) + t->spaceBelow;
    }
    if (const auto *r = std::get_if<RowBlock>(&block)) {
        const QFontMetricsF fm = metrics.of(receiptFont(r->size, r->bold, metrics.dpi()));
        // The left text wraps in whatever the right text and the spacing leave. For example, a
        // 200-point width and a 40-point right text leave 154 points. The floor of 1 keeps the
        // wrap width positive when the right text is wider than the row.
        const qreal leftWidth = qMax<qreal>(1, width - rowRightWidth(fm, *r) - kRowSpacing);
        // The row is at least one line high even when its left text is empty.
        return qMax(wrappedHeight(fm, leftWidth, r->left), fm.height());
    }
    if (const auto *d = std::get_if<DividerBlock>(&block))
        return d->band;
    if (const auto *g = std::get_if<GapBlock>(&block))
        return g->height;
    if (const auto *i = std::get_if<ImageBlock>(&block))
        return fittedImage(*i).height();
    if (const auto *q = std::get_if<QrBlock>(&block))
        return q->side + 2 * qrShape(*q).quiet;
    return 0;
}

} // namespace

qreal documentHeight(const ReceiptDocument &document)
{
    const Metrics metrics;
    // The margin is counted once at the top and once at the bottom.
    qreal height = 2 * document.margin;
    for (const Block &block : document.blocks)
        height += blockHeight(block, document.contentWidth(), metrics);
    return height;
}

QPageLayout rollPageLayout(const ReceiptDocument &document)
{
    // The height is held to at least 1 point, because a page of zero height is not a valid size.
    // ExactMatch keeps the custom size instead of snapping it to a standard paper size.
    const QPageSize size(QSizeF(document.pageWidth, qMax<qreal>(documentHeight(document), 1)), QPageSize::Point,
                         QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

void paintDocument(QPainter &painter, const ReceiptDocument &document)
{
    const Metrics metrics;
    QPaintDevice *device = painter.device();
    // With no device, it falls back to the reference's 72 dpi, which makes the scale 1.
    const int dpi = device ? device->logicalDpiY() : metrics.dpi();
    const qreal scale = qreal(device ? device->logicalDpiX() : metrics.dpi()) / kPointsPerInch;
    const qreal width = document.contentWidth();
    const qreal left = document.margin;

    painter.save();
    // Each axis is scaled by its own dpi, so devices with different horizontal and vertical
    // resolutions still map points correctly. save() and restore() hand the painter back to the
    // caller unchanged.
    painter.scale(scale, dpi / kPointsPerInch);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    qreal y = document.margin;
    for (const Block &block : document.blocks) {
        // The height is measured at the reference 72 dpi, exactly as documentHeight does, so the
        // blocks' y positions add up to the page height that was set.
        const qreal height = blockHeight(block, width, metrics);
        if (const auto *t = std::get_if<TextBlock>(&block)) {
            painter.setFont(receiptFont(t->size, t->bold, dpi));
            painter.setPen(t->color);
            const int align = t->align == Align::center ? Qt::AlignHCenter : Qt::AlignLeft;
            painter.drawText(QRectF(left, y + t->spaceAbove, width, height - t->spaceAbove - t->spaceBelow),
                             align | Qt::AlignTop | kTextFlags, t->text);
        } else if (const auto *r = std::get_if<RowBlock>(&block)) {
            const QFont font = receiptFont(r->size, r->bold, dpi);
            // Widths are measured with the 72-dpi font, because the painter's coordinates are in
            // points. The device font is only used for drawing.
            const QFontMetricsF fm = metrics.of(receiptFont(r->size, r->bold, metrics.dpi()));
            const qreal rightWidth = rowRightWidth(fm, *r);
            const qreal leftWidth = qMax<qreal>(1, width - rightWidth - kRowSpacing);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(left, y, leftWidth, height), Qt::AlignLeft | Qt::AlignVCenter | kTextFlags,
                             r->left);
            // A little slack so the measured width never clips the last glyph.
            painter.drawText(QRectF(left + width - rightWidth - 2, y, rightWidth + 2, height),
                             Qt::AlignRight | Qt::AlignVCenter, r->right);
        } else if (const auto *d = std::get_if<DividerBlock>(&block)) {
            const qreal middle = y + d->band / 2;
            painter.fillRect(QRectF(left, middle - d->thickness / 2, width, d->thickness), d->color);
        } else if (const auto *i = std::get_if<ImageBlock>(&block)) {
            const QSizeF size = fittedImage(*i);
            if (!size.isEmpty())
                painter.drawImage(QRectF(QPointF(left + (width - size.width()) / 2, y), size), i->image);
        } else if (const auto *q = std::get_if<QrBlock>(&block)) {
            const QrShape shape = qrShape(*q);
            // A payload that cannot be encoded leaves blank space of the block's height.
            if (shape.code)
                paintQr(painter, QRectF(left + (width - q->side) / 2, y + shape.quiet, q->side, q->side), *shape.code,
                        Qt::black);
        }
        y += height;
    }
    painter.restore();
}

bool paintOnto(QPagedPaintDevice &device, const ReceiptDocument &document)
{
    // The layout must be set before begin(), because begin() opens the first page at the device's
    // current page size.
    if (!device.setPageLayout(rollPageLayout(document)))
        return false;
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    paintDocument(painter, document);
    // end() reports whether the painting was finished on the device, and that becomes the result.
    return painter.end();
}

QByteArray renderPdf(const ReceiptDocument &document)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dpi one PDF unit is one point, so the page layout and the painter's scale of 1
        // match.
        writer.setResolution(int(kPointsPerInch));
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Quorvane"));
        if (!paintOnto(writer, document))
            throw std::runtime_error("The receipt PDF could not be written.");
    }
    // The writer's scope has closed by now, so it has already been destroyed and has finished
    // writing into the buffer. Only after that are the bytes checked.
    buffer.close();
    if (bytes.isEmpty())
        throw std::runtime_error("The receipt PDF could not be written.");
    return bytes;
}

} // namespace qv::receipt
