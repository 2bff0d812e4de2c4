#pragma once

#include <QImage>
#include <QString>
#include <QCoro/QCoroTask>

namespace qv {

// The picture over white: a transparent part shows white, not black, once
// the alpha channel is dropped (a JPEG has none).
QImage onWhite(const QImage &picture);

enum class JpegCopy { saved, unreadable, unwritable };

// Reads the picture in `source` (turned as its camera tag says) and writes it
// to `target` as a JPEG of `quality`, drawn over white.
JpegCopy saveAsJpeg(const QString &source, const QString &target, int quality);
// The same on a worker thread, so a large photo does not hold up the window.
QCoro::Task<JpegCopy> saveAsJpegAway(QString source, QString target, int quality);

} // namespace qv
