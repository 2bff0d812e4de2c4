/*
 * Implements ItemPicture, a fixed-size square label that shows an image from shopLogoProvider,
 * rounded and cropped to fill the square, or a material icon in its place. The constructor shows
 * the placeholder at once and, only for a non-empty path, subscribes to the provider for that
 * path. Each settled value then calls showImage or showPlaceholder, and both keep _showsImage and
 * the "placeholder" property in step with what is drawn.
 */
#include "screens/inventory/inventory_widgets.h"

#include "providers/receipt_provider.h"
#include "widgets/fonts.h"
#include "widgets/style/scales.h"

#include <QPainter>
#include <QPainterPath>

namespace qv::ui {

ItemPicture::ItemPicture(state::ProviderContainer &container, const QString &path, int size, QWidget *parent,
                         const QString &placeholder)
    : QLabel(parent)
    , _size(size)
    , _placeholder(placeholder)
{
    setObjectName(QStringLiteral("itemPicture"));
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    showPlaceholder();
    if (path.isEmpty())
        return;
    _subscription = container.listen(
        shopLogoProvider(path),
        [this](const state::AsyncValue<std::optional<QImage>> &value) {
            // While loading, whatever is already shown stays. An error, or a loaded value holding
            // no image, falls back to the placeholder.
            if (value.isLoading())
                return;
            if (value.hasValue() && value.value())
                showImage(*value.value());
            else
                showPlaceholder();
        },
        true);
}

void ItemPicture::showImage(const QImage &image)
{
    const qreal ratio = devicePixelRatioF();
    QPixmap canvas(QSize(_size, _size) * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, _size, _size), radius::compact, radius::compact);
    painter.setClipPath(clip);
    const QImage scaled = image.scaled(QSize(_size, _size) * ratio, Qt::KeepAspectRatioByExpanding,
                                       Qt::SmoothTransformation);
    // The image has been scaled so that it covers the square, so this rectangle crops its centre.
    // For example, with size 48 and ratio 2 the canvas is 96x96; a 200x100 image scales to 192x96,
    // and the source becomes x 48, y 0, 96 wide.
    const QRectF source((scaled.width() - _size * ratio) / 2, (scaled.height() - _size * ratio) / 2, _size * ratio,
                        _size * ratio);
    painter.drawImage(QRectF(0, 0, _size, _size), scaled, source);
    painter.end();
    setPixmap(canvas);
    _showsImage = true;
    setProperty("placeholder", false);
}

void ItemPicture::showPlaceholder()
{
    // The icon is drawn at half the tile size, in the palette's placeholder text colour.
    setPixmap(materialIconPixmap(_placeholder, palette().color(QPalette::PlaceholderText), _size / 2,
                                 devicePixelRatioF()));
    _showsImage = false;
    setProperty("placeholder", true);
}

} // namespace qv::ui
