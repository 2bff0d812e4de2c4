/*
 * Encodes text as a QR module grid with libqrencode, paints that grid as filled squares on any
 * QPainter, and renders it into a padded image. It also reads codes back from images with ZXing.
 * renderQr chains encode and paintQr, adding the quiet zone and background, while decodeQr stands
 * apart from the others.
 */
#include "core/utils/qr_codes.h"

#include <QPainter>
#include <QPainterPath>

#include <ZXing/ReadBarcode.h>
#include <qrencode.h>

#include <memory>

namespace qv {

std::optional<QrCode> QrCode::encode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return std::nullopt; // libqrencode refuses empty input
    // encodeString stops at a NUL byte; encodeData takes the bytes as they are.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> encoded(
        utf8.contains('\0')
            ? QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0,
                                QR_ECLEVEL_L)
            : QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1),
        &QRcode_free);
    if (!encoded)
        return std::nullopt; // too long for version 40
    const int size = encoded->width;
    std::vector<bool> modules(std::size_t(size) * std::size_t(size));
    for (std::size_t i = 0; i < modules.size(); ++i)
        modules[i] = (encoded->data[i] & 1) != 0;
    return QrCode(size, std::move(modules));
}

void paintQr(QPainter &painter, const QRectF &target, const QrCode &code, const QColor &dark)
{
    const int n = code.size();
    if (n <= 0 || target.isEmpty())
        return;
    // Modules stay square, so a target that is not square is filled from its top-left along its
    // shorter side: 100 by 80 for a 20-module code gives 4-unit modules and leaves 20 units unused
    // on the right.
    const qreal module = qMin(target.width(), target.height()) / n;
    const QPointF origin = target.topLeft();
    // One path of row runs, filled at once, so that neighbouring modules show
    // no seams when anti-aliased or scaled on a PDF page.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < n; ++y) {
        int x = 0;
        while (x < n) {
            if (!code.isDark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < n && code.isDark(x, y))
                ++x;
            path.addRect(QRectF(origin.x() + start * module, origin.y() + y * module, (x - start) * module, module));
        }
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillPath(path, dark);
    painter.restore();
}

QImage renderQr(const QString &text, int moduleSize, const QrImageStyle &style)
{
    if (moduleSize < 1)
        return {};
    const auto code = QrCode::encode(text);
    if (!code)
        return {};
    const int quiet = qMax(0, style.quietZone);
    // For a 21-module code, quiet zone 4 and moduleSize 3, the side is (21 + 8) × 3 = 87 pixels,
    // and the symbol starts at 12.
    const int side = (code->size() + 2 * quiet) * moduleSize;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(style.light);
    QPainter painter(&image);
    // With whole-pixel modules and no anti-aliasing, each module edge lands on a pixel boundary.
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintQr(painter, QRectF(quiet * moduleSize, quiet * moduleSize, code->size() * moduleSize, code->size() * moduleSize),
            *code, style.dark);
    painter.end();
    return image;
}

std::optional<QString> decodeQr(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QImage gray;
    if (image.hasAlphaChannel()) {
        // Transparent pixels would turn black in a plain grey conversion and
        // hide a dark code drawn on a clear background.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        gray = flat.convertToFormat(QImage::Format_Grayscale8);
    } else {
        gray = image.convertToFormat(QImage::Format_Grayscale8);
    }
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const QString text = QString::fromStdString(result.text());
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

} // namespace qv
