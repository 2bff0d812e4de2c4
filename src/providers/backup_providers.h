#pragma once

#include "core/state/container.h"
#include "services/backup_service.h"
#include "services/file_picker.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <variant>

namespace qv {

// The backup service over the database object, writing backups into the
// folder shared files go to (none when no sharing is set up).
extern const state::Provider<std::shared_ptr<BackupService>> backupServiceProvider;

// How long after a restore the program closes.
inline constexpr std::chrono::milliseconds kRestoreCloseDelay{4000};

// A backup or a restore as one state: loading while it runs, then done, or
// the failure. It outlives the screen, so a failure still shows when the
// screen is opened again, and a restore's close happens whether or not the
// screen is still shown.
class BackupNotifier : public state::StateNotifier<state::AsyncValue<std::monostate>> {
public:
    using Done = state::AsyncValue<std::monostate>;

    // `close` ends the program, `closeDelay` after a restore closed the
    // database.
    BackupNotifier(std::shared_ptr<BackupService> service, std::function<void()> close = {},
                   std::chrono::milliseconds closeDelay = kRestoreCloseDelay);

    // The new backup's path; throws the service's failure.
    QCoro::Task<QString> exportBackup();
    // Stays loading when it succeeds; throws the service's failure. Once the
    // database was closed, failed or not, the program closes after the delay.
    QCoro::Task<> importBackup(QString path);
    // Whether the database was closed by a restore, failed or not: the
    // program must then end.
    bool databaseClosed() const { return _service->databaseClosed(); }

private:
    void closeProgramLater();

    std::shared_ptr<BackupService> _service;
    std::function<void()> _close;
    std::chrono::milliseconds _closeDelay;
    bool _closing = false;
};

extern const state::NotifierProvider<BackupNotifier> backupNotifierProvider;

// How a file to restore is chosen. A container given none uses the desktop's
// file dialog; tests give a stand-in.
extern const state::Provider<std::shared_ptr<FilePicker>> filePickerProvider;
void useFilePicker(state::ProviderContainer &container, std::shared_ptr<FilePicker> picker);

// Ends the program (after a restore); tests put a recorder in its place.
extern const state::Provider<std::function<void()>> closeApplicationProvider;
void useCloseApplication(state::ProviderContainer &container, std::function<void()> close);

// The wait between a restore and the program's close (kRestoreCloseDelay);
// tests shorten it. Both are read when the backup notifier is made.
extern const state::Provider<std::chrono::milliseconds> restoreCloseDelayProvider;
void useRestoreCloseDelay(state::ProviderContainer &container, std::chrono::milliseconds delay);

} // namespace qv
