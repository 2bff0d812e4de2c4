#include "services/camera_photo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qv {

namespace {

constexpr int kQuality = 95;

// Writes `bytes` to a new file at `path`, readable by its owner only; an
// existing file or link there is an error, never followed.
bool writeNewFile(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    const bool ok = written == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    QFile file(path);
    if (file.exists() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(bytes) == bytes.size();
#endif
}

} // namespace

std::shared_ptr<CameraPhoto> CameraPhoto::save(const QImage &image, const QString &parentFolder)
{
    if (image.isNull())
        return nullptr;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG", kQuality))
        return nullptr;
    const QString parent = parentFolder.isEmpty() ? QDir::tempPath() : parentFolder;
    // A new folder of a random name, made 0700: no other user can guess,
    // read or plant anything in it.
    auto folder = std::make_unique<QTemporaryDir>(QDir(parent).filePath(QStringLiteral("quorvane_camera_XXXXXX")));
    if (!folder->isValid())
        return nullptr;
    const QString path = folder->filePath(QStringLiteral("photo.jpg"));
    if (!writeNewFile(path, bytes))
        return nullptr;  // the folder and anything half-written go with it
    return std::shared_ptr<CameraPhoto>(new CameraPhoto(std::move(folder), path));
}

CameraPhoto::CameraPhoto(std::unique_ptr<QTemporaryDir> folder, QString path)
    : _folder(std::move(folder)), _path(std::move(path))
{
}

CameraPhoto::~CameraPhoto() = default;  // the folder removes itself and the photo

} // namespace qv
