#pragma once

#include "core/state/container.h"

#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

class QFrame;
class QLabel;
class QStackedLayout;

namespace qv::ui {

// "Backup & Restore": writes a backup of the whole shop and hands it to the
// share dialog, or restores the shop from a chosen file, after which the
// program closes. The state is the backup notifier's, so a failure stays
// shown until the next backup or restore.
class BackupScreen : public QWidget {
    Q_OBJECT
public:
    explicit BackupScreen(state::ProviderContainer &container, bool asPage = true, QWidget *parent = nullptr);
    ~BackupScreen() override;

    // "Export & Share": the backup, then the share dialog over it.
    QCoro::Task<> exportAndShare();
    // "Select File to Import": the file, the confirmation, the restore.
    QCoro::Task<> selectFileToImport();

private:
    void render();
    QCoro::Task<std::optional<QString>> pickFile();

    state::ProviderContainer &_container;
    QStackedLayout *_stack = nullptr;
    QWidget *_loading = nullptr;
    QWidget *_content = nullptr;
    QFrame *_errorBox = nullptr;
    QLabel *_errorText = nullptr;
    state::Subscription _subscription;
};

} // namespace qv::ui
