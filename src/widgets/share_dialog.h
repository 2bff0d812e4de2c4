#pragma once

#include "services/file_share.h"

#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace qv::ui {

// The desktop's share sheet: the file written to the temporary folder
// (QFileDialog and the clipboard).
class SystemFileShare : public FileShare {
public:
    QString folder() override;
    QCoro::Task<std::optional<QString>> chooseCopyPath(QString file) override;
    void copyToClipboard(const QString &file) override;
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
