#pragma once

#include "services/file_share.h"

#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QLockFile;
class QWidget;

namespace qv::ui {

// The desktop's share sheet: the file written to a folder of this run's own
// inside the temporary folder (QFileDialog and the clipboard).
class SystemFileShare : public FileShare {
public:
    // Removes what earlier runs left to share in `temporaryFolder` (the
    // system's when empty): their folders, once no running program holds
    // them, and backups written there directly by earlier versions.
    explicit SystemFileShare(QString temporaryFolder = {});
    ~SystemFileShare() override;

    // A folder only this user can open (0700), made at the first call and
    // held for the life of this object; it stays after the program ends, for
    // a file still being sent, until the next start removes it. Empty when
    // it cannot be made.
    QString folder() override;
    QCoro::Task<std::optional<QString>> chooseCopyPath(QString file) override;
    void copyToClipboard(const QString &file) override;

private:
    QString _temporaryFolder;
    QString _folder;
    std::unique_ptr<QLockFile> _hold;
};

// What the share dialog offers for one written file.
struct ShareRequest {
    // The file written to share.
    QString file;
    // The message that goes with it, shown in the dialog and copied with it.
    QString text;
    // Opens the file's folder (a link through the program's launcher);
    // false with a reason when nothing opened it.
    std::function<bool(const QUrl &folder, QString *whyNot)> openFolder;
};

// `folder` when it exists, else its nearest existing parent (the home folder
// at worst): where a file dialog starts, since a missing folder would be
// taken as the file's name.
QString existingFolder(const QString &folder);

// A small dialog in place of a phone's share sheet: the message, and
// "Save a copy…", "Copy image" (for a picture; "Copy file" for any other
// file) and "Open folder". Each action reports its
// outcome in a snack bar; the dialog stays open until closed.
QCoro::Task<> shareFileDialog(QWidget *context, FileShare *share, ShareRequest request);

} // namespace qv::ui
