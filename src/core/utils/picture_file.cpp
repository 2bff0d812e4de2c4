/*
 * Copies a picture file to a JPEG after flattening it onto white, either on the calling thread or
 * on a QtConcurrent pool thread that a coroutine awaits.
 */
#include "core/utils/picture_file.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent>
#include <QCoro/QCoroFuture>

namespace qv {

QImage onWhite(const QImage &picture)
{
    QImage flat(picture.size(), QImage::Format_RGB32);
    // With the same device pixel ratio on both images, the picture covers the white canvas pixel
    // for pixel.
    flat.setDevicePixelRatio(picture.devicePixelRatio());
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

JpegCopy saveAsJpeg(const QString &source, const QString &target, int quality)
{
    QImageReader reader(source);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        return JpegCopy::unreadable;
    // The target folder is made first; any failed save, including one into a missing folder, is
    // reported as unwritable.
    QDir().mkpath(QFileInfo(target).absolutePath());
    return onWhite(picture).save(target, "JPG", quality) ? JpegCopy::saved : JpegCopy::unwritable;
}

QCoro::Task<JpegCopy> saveAsJpegAway(QString source, QString target, int quality)
{
    QFuture<JpegCopy> future =
        QtConcurrent::run([source, target, quality] { return saveAsJpeg(source, target, quality); });
    const JpegCopy outcome = co_await future;
    co_return outcome;
}

} // namespace qv
