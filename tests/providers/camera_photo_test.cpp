// A camera photo's file: private while it lasts, gone once let go.
#include "services/camera_photo.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Any small valid picture will do; only the file's handling is tested.
QImage photo()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

TEST(CameraPhoto, IsAPrivateFileInAFolderOfItsOwnUntilLetGo)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    // save makes a JPEG inside a new folder under parent and returns a shared owner of it.
    std::shared_ptr<CameraPhoto> taken = CameraPhoto::save(photo(), parent.path());
    ASSERT_TRUE(taken);
    const QFileInfo file(taken->path());
    const QFileInfo folder(file.absolutePath());
    EXPECT_TRUE(file.isFile());
    EXPECT_EQ(QImageReader(taken->path()).format(), "jpeg");
    EXPECT_NE(folder.absoluteFilePath(), QFileInfo(parent.path()).absoluteFilePath()) << "a folder of its own";
    // Owner and user flags are masked out; anything left over would mean group or other access.
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    EXPECT_EQ(file.permissions() & ~owner, QFileDevice::Permissions{}) << "readable by its owner only";
    // The folder may also be entered by its owner, so the execute bits are allowed there too.
    EXPECT_EQ(folder.permissions() & ~(owner | QFileDevice::ExeOwner | QFileDevice::ExeUser), QFileDevice::Permissions{});

    // Two photos never share a name.
    std::shared_ptr<CameraPhoto> second = CameraPhoto::save(photo(), parent.path());
    ASSERT_TRUE(second);
    EXPECT_NE(second->path(), taken->path());

    // Held by a picked picture, then let go by everyone.
    PickedPicture picked{taken->path(), taken};
    taken.reset();
    EXPECT_TRUE(QFileInfo::exists(picked.path));
    const QString path = picked.path;
    // Once the last holder of each photo is gone, no file, folder or hidden entry may remain in
    // the parent.
    picked = {};
    second.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(folder.absoluteFilePath()));
    EXPECT_TRUE(QDir(parent.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(CameraPhoto, WhatCannotBeWrittenLeavesNothing)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    // A null image and a folder that does not exist both give a null pointer, and nothing is left
    // in the parent.
    EXPECT_FALSE(CameraPhoto::save(QImage(), parent.path())) << "no picture";
    EXPECT_FALSE(CameraPhoto::save(photo(), QDir(parent.path()).filePath(QStringLiteral("missing/folder"))));
    EXPECT_TRUE(QDir(parent.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

} // namespace
