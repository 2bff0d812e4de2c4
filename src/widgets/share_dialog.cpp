/*
 * Writes shared files into a private folder in the temporary directory and offers a small dialog
 * to save, copy or reveal them. The constructor removes earlier runs' folders, but only those
 * owned by this user that no live process holds, judged by the lock file each folder carries.
 * folder() makes this run's folder on first use and keeps its lock for the object's life.
 * shareFileDialog builds the card, wires each button to a FileShare call, and reports every result
 * in a snack bar on the card. The file dialogs are awaited as coroutines, with QPointer checks
 * because the dialogs or the card may be deleted while waiting.
 */
#include "widgets/share_dialog.h"

#include "core/utils/error_text.h"
#include "widgets/dialog_card.h"
#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"
#include "widgets/snack_bar.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLockFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace qv::ui {

QString existingFolder(const QString &folder)
{
    // An empty folder gives the home folder, not the working directory that a relative QDir would
    // resolve to.
    if (folder.isEmpty())
        return QDir::homePath();
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // Climbs one parent at a time, so "/home/u/Docs/missing/deeper" stops at "/home/u/Docs" if
    // that exists.
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        // At the root the parent equals the path; a root that is not a directory falls back to
        // home.
        if (parent == path)
            return QDir::homePath();
        path = parent;
    }
    return path;
}

namespace {

const QString kFolderPrefix = QStringLiteral("quorvane_share_");
const QString kHoldName = QStringLiteral(".held");

// Held by a running program: its lock file names a live process. Age alone
// never counts, so a long session keeps its folder.
std::unique_ptr<QLockFile> holdFolder(const QString &folder)
{
    auto hold = std::make_unique<QLockFile>(QDir(folder).filePath(kHoldName));
    // With no stale time, only a lock whose holder process is gone can be taken over, never one
    // that is merely old.
    hold->setStaleLockTime(0);
    // A zero timeout makes tryLock return at once rather than wait for a live holder.
    if (!hold->tryLock(0))
        return nullptr;
    return hold;
}

bool ownedByThisUser(const QFileInfo &info)
{
#ifdef Q_OS_UNIX
    // Only folders this user owns are removed; on other systems ownership is not checked.
    return info.ownerId() == uint(::getuid());
#else
    Q_UNUSED(info);
    return true;
#endif
}

} // namespace

SystemFileShare::SystemFileShare(QString temporaryFolder)
    : _temporaryFolder(temporaryFolder.isEmpty() ? QDir::tempPath() : std::move(temporaryFolder))
{
    const QDir temporary(_temporaryFolder);
    const QFileInfoList earlier =
        temporary.entryInfoList({kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : earlier) {
        // A link is skipped so that removeRecursively never follows it into a tree elsewhere.
        if (info.isSymLink() || !ownedByThisUser(info))
            continue;
        // Getting the lock proves no running program holds the folder; it is unlocked first so the
        // lock file is removed with the rest.
        if (std::unique_ptr<QLockFile> hold = holdFolder(info.absoluteFilePath())) {
            hold->unlock();
            QDir(info.absoluteFilePath()).removeRecursively();
        }
    }
    // Earlier versions wrote backups straight into the temporary folder,
    // readable by every user.
    for (const QFileInfo &info : temporary.entryInfoList({QStringLiteral("quorvane_backup_*.sqlite")}, QDir::Files)) {
        if (!info.isSymLink() && ownedByThisUser(info))
            QFile::remove(info.absoluteFilePath());
    }
}

SystemFileShare::~SystemFileShare() = default;

QString SystemFileShare::folder()
{
    // The same folder is reused while it exists; if something removed it, a new one is made and
    // the old hold released.
    if (!_folder.isEmpty() && QFileInfo(_folder).isDir())
        return _folder;
    _hold.reset();
    _folder.clear();
    // A new name each run, made 0700 by QTemporaryDir: no other user can
    // put a file or a link in its place beforehand.
    QTemporaryDir made(QDir(_temporaryFolder).filePath(kFolderPrefix + QStringLiteral("XXXXXX")));
    // An invalid QTemporaryDir means nothing was created, so an empty path tells the caller
    // sharing cannot write.
    if (!made.isValid())
        return {};
    // Otherwise QTemporaryDir would delete the folder when `made` goes out of scope at the end of
    // this call.
    made.setAutoRemove(false);
    _hold = holdFolder(made.path());
    // A folder this object cannot lock would be removed by the next start while still in use, so
    // it is deleted and no folder is given.
    if (!_hold) {
        QDir(made.path()).removeRecursively();
        return {};
    }
    _folder = made.path();
    return _folder;
}

QCoro::Task<std::optional<QString>> SystemFileShare::chooseCopyPath(QString file)
{
    // In a folder that exists: a missing one would be taken as the file name.
    const QString folder = existingFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // The dialog starts with the shared file's own name in the documents folder.
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), QStringLiteral("Save a copy"),
                                                   QDir(folder).filePath(QFileInfo(file).fileName()));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await std::move(finished);
    // A dialog deleted while waiting, for example with its parent window, counts as no choice.
    if (!dialog)
        co_return std::nullopt;
    // The selection is read before deleteLater, and deletion waits for the event loop, so the list
    // is still valid.
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.front();
}

void SystemFileShare::copyToClipboard(const QString &file)
{
    // Thrown errors reach the caller, which shows them through errorText.
    if (!QFileInfo(file).isReadable())
        throw std::runtime_error("The file cannot be read.");
    auto *data = new QMimeData;
    // QImage reads the file's contents; a file that is not a picture leaves it null, and only the
    // file's URL is put on the clipboard.
    const QImage image(file);
    if (!image.isNull())
        data->setImageData(image);
    data->setUrls({QUrl::fromLocalFile(file)});
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

namespace {

QPushButton *shareAction(DialogCard *card, const QString &text, const QString &icon, const QString &name)
{
    auto *button = new QPushButton(materialIcon(icon, card->palette().color(QPalette::Highlight), iconSize::regular),
                                   text, card);
    button->setObjectName(name);
    button->setProperty("shareAction", true);
    button->setIconSize(QSize(iconSize::regular, iconSize::regular));
    button->setCursor(Qt::PointingHandCursor);
    card->column()->addWidget(button);
    return button;
}

// Copies `file` to `target`, replacing what is there.
void copyFile(const QString &file, const QString &target)
{
    // Copying a file onto itself would remove the source before the copy; it is left as it is.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(file).absoluteFilePath())
        return;
    // QFile::copy will not overwrite an existing file, so the old one must be removed first.
    if (QFile::exists(target) && !QFile::remove(target))
        throw std::runtime_error("The file there cannot be replaced.");
    if (!QFile::copy(file, target))
        throw std::runtime_error("The copy could not be written.");
}

// The card is a QPointer because it can be closed while the save dialog is open; messages are
// shown only if it still exists.
QCoro::Task<> saveCopy(QPointer<QWidget> card, FileShare *share, QString file)
{
    try {
        auto choosing = share->chooseCopyPath(file);
        const std::optional<QString> target = co_await std::move(choosing);
        if (!target)
            co_return;
        copyFile(file, *target);
        if (card)
            SnackBar::showSuccess(card, QStringLiteral("Saved to ") + QDir::toNativeSeparators(*target));
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (card)
            SnackBar::showError(card, QStringLiteral("Error sharing: ") + reason);
    }
}

} // namespace

QCoro::Task<> shareFileDialog(QWidget *context, FileShare *share, ShareRequest request)
{
    auto *card = new DialogCard(QStringLiteral("shareDialog"), DialogLook{.minimumWidth = 280, .maximumWidth = 420});
    card->addTitle(QStringLiteral("Share"));
    QLabel *message = card->addMessage(request.text);
    message->setObjectName(QStringLiteral("shareText"));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QPushButton *save = shareAction(card, QStringLiteral("Save a copy…"), QStringLiteral("save_alt"),
                                    QStringLiteral("shareSaveCopy"));
    // A picture goes on the clipboard as the picture; any other file (a CSV,
    // a backup) as the file.
    const bool image = !QImageReader::imageFormat(request.file).isEmpty();
    QPushButton *copy = shareAction(card, image ? QStringLiteral("Copy image") : QStringLiteral("Copy file"),
                                    QStringLiteral("content_copy"),
                                    image ? QStringLiteral("shareCopyImage") : QStringLiteral("shareCopyFile"));
    QPushButton *open = shareAction(card, QStringLiteral("Open folder"), QStringLiteral("folder_open"),
                                    QStringLiteral("shareOpenFolder"));
    card->dismissOn(card->addAction(QStringLiteral("Close"), QStringLiteral("shareClose"), DialogAction::cancel));

    const QString file = request.file;
    QPointer<QWidget> shown(card);
    // saveCopy runs as a coroutine left to finish on its own; it gets the QPointer, while the
    // other handlers run synchronously within the card's life and capture it raw.
    QObject::connect(save, &QPushButton::clicked, card, [shown, share, file] { saveCopy(shown, share, file); });
    QObject::connect(copy, &QPushButton::clicked, card, [card, share, file, image] {
        try {
            share->copyToClipboard(file);
            SnackBar::showSuccess(card, image ? QStringLiteral("Image copied") : QStringLiteral("File copied"));
        } catch (...) {
            SnackBar::showError(card, QStringLiteral("Error sharing: ") + errorText(std::current_exception()));
        }
    });
    // Copied out of the request so the lambda holds its own callable; a missing callable shows the
    // error with an empty reason.
    const auto openFolder = request.openFolder;
    QObject::connect(open, &QPushButton::clicked, card, [card, openFolder, file] {
        QString whyNot;
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
        if (!openFolder || !openFolder(folder, &whyNot))
            SnackBar::showError(card, QStringLiteral("Error sharing: ") + whyNot);
    });
    // The card is shown over `context`, and the task ends only when exec finishes, that is when
    // the dialog is closed.
    card->open(context);
    auto shownDialog = card->exec();
    co_await std::move(shownDialog);
}

} // namespace qv::ui
