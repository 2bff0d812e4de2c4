#pragma once

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace qv {

// What a desktop offers in place of a phone's share sheet: a folder for the
// file to share, a copy saved where the user chooses and the clipboard.
// Behind an interface so tests can stand in for the dialogs and the
// clipboard. Opening the file's folder is a link (launchUrl).
class FileShare {
public:
    virtual ~FileShare() = default;
    // Where files to share are written: the user's temporary folder.
    virtual QString folder() = 0;
    // Asks where to save a copy of `file`; nothing when the user declines.
    virtual QCoro::Task<std::optional<QString>> chooseCopyPath(QString file) = 0;
    // Puts the file on the clipboard (an image as the picture itself).
    // Throws when the file cannot be read.
    virtual void copyToClipboard(const QString &file) = 0;
};

} // namespace qv
