/*
 * Shares a file through the container's FileShare. requireFileShare throws when no sharing is
 * available, so a caller can fail before preparing a file; shareFile opens the share dialog, whose
 * open-folder action launches the folder's URL through the container.
 */
#include "screens/common/share_file.h"

#include "providers/file_share_provider.h"
#include "providers/url_launcher_provider.h"
#include "widgets/share_dialog.h"

#include <QUrl>

#include <stdexcept>

namespace qv::ui {

std::shared_ptr<FileShare> requireFileShare(state::ProviderContainer &container)
{
    std::shared_ptr<FileShare> share = container.read(fileShareProvider);
    if (!share)
        throw std::runtime_error("Sharing is not available.");
    return share;
}

QCoro::Task<> shareFile(QWidget *parent, state::ProviderContainer &container, std::shared_ptr<FileShare> share,
                        QString file, QString text)
{
    state::ProviderContainer *launcher = &container;
    ShareRequest request{
        .file = std::move(file),
        .text = std::move(text),
        .openFolder = [launcher](const QUrl &folder, QString *whyNot) { return launchUrl(*launcher, folder, whyNot); },
    };
    // The shared_ptr parameter lives in the coroutine frame until the dialog is over, so the raw
    // pointer stays valid for the whole dialog.
    auto sharing = shareFileDialog(parent, share.get(), std::move(request));
    co_await std::move(sharing);
}

} // namespace qv::ui
