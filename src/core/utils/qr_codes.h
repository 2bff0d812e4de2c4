#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace qv {

// One QR symbol as a square of modules, made with libqrencode: version
// chosen for the text, error correction level L, the text as UTF-8 with its
// case kept (claim codes mix upper and lower case).
class QrCode {
public:
    // Nothing for an empty text or one too long for any QR version.
    static std::optional<QrCode> encode(const QString &text);

    // Modules per side, without the quiet zone.
    int size() const { return _size; }
    bool isDark(int x, int y) const { return _modules[std::size_t(y) * std::size_t(_size) + std::size_t(x)]; }

private:
    QrCode(int size, std::vector<bool> modules)
        : _size(size)
        , _modules(std::move(modules))
    {
    }

    int _size;
    std::vector<bool> _modules;
};

// Paints the dark modules of `code` as plain squares filling `target`
// (no quiet zone: leave the margin around `target`). The light modules are
// left unpainted. Works on any paint device, so screens and PDF pages share it.
void paintQr(QPainter &painter, const QRectF &target, const QrCode &code, const QColor &dark = Qt::black);

struct QrImageStyle {
    // Light margin around the symbol, in modules; readers want about 4.
    int quietZone = 4;
    QColor dark = Qt::black;
    // May be transparent.
    QColor light = Qt::white;
};

// The QR code of `text` as an image of (size + 2 * quietZone) * moduleSize
// pixels square. A null image when the text cannot be encoded (empty or too
// long) or moduleSize is below 1.
QImage renderQr(const QString &text, int moduleSize, const QrImageStyle &style = {});

// The text of the first code found in `image` whose text is not empty,
// unchanged (not trimmed), or nothing. Codes are taken in the order the
// reader reports them; every format that ZXing knows is read, not QR only.
// Transparent parts of the image count as white. Safe on any thread.
std::optional<QString> decodeQr(const QImage &image);

} // namespace qv
