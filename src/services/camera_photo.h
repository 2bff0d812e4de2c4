#pragma once

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace qv {

// A photo the camera took, kept only until the picture has been re-encoded
// where it belongs: a JPEG in a folder of its own (a new random name, open to
// its owner only), written without following a link planted in its place.
// The file and its folder go when the last holder lets it go.
class CameraPhoto {
public:
    // The photo written under `parentFolder` (the temporary folder when
    // empty); none when it cannot be written.
    static std::shared_ptr<CameraPhoto> save(const QImage &image, const QString &parentFolder = {});

    CameraPhoto(const CameraPhoto &) = delete;
    CameraPhoto &operator=(const CameraPhoto &) = delete;
    ~CameraPhoto();

    QString path() const { return _path; }

private:
    explicit CameraPhoto(std::unique_ptr<QTemporaryDir> folder, QString path);

    std::unique_ptr<QTemporaryDir> _folder;
    QString _path;
};

// A picture the user chose: its file, and for a camera photo what keeps that
// file until the picture has been re-encoded.
struct PickedPicture {
    QString path;
    std::shared_ptr<const CameraPhoto> photo;
};

} // namespace qv
