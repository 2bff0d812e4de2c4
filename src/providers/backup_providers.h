#pragma once

#include "core/state/container.h"
#include "services/backup_service.h"
#include "services/file_picker.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <variant>

namespace qv {

// The backup service over the database object, writing backups into the
// folder shared files go to (the system's temporary folder when no sharing
// is set up).
extern const state::Provider<std::shared_ptr<BackupService>> backupServiceProvider;

// A backup or a restore as one state: loading while it runs, then done, or
// the failure. It outlives the screen, so a failure still shows when the
// screen is opened again.
class BackupNotifier : public state::StateNotifier<state::AsyncValue<std::monostate>> {
public:
    using Done = state::AsyncValue<std::monostate>;

    explicit BackupNotifier(std::shared_ptr<BackupService> service);

    // The new backup's path; throws the service's failure.
    QCoro::Task<QString> exportBackup();
    // Stays loading when it succeeds (the program closes next); throws the
    // service's failure.
    QCoro::Task<> importBackup(QString path);
    // Whether the database was closed by a restore, failed or not: the
    // program must then end.
    bool databaseClosed() const { return _service->databaseClosed(); }

private:
    std::shared_ptr<BackupService> _service;
};

extern const state::NotifierProvider<BackupNotifier> backupNotifierProvider;

// How a file to restore is chosen. A container given none uses the desktop's
// file dialog; tests give a stand-in.
extern const state::Provider<std::shared_ptr<FilePicker>> filePickerProvider;
void useFilePicker(state::ProviderContainer &container, std::shared_ptr<FilePicker> picker);

// Ends the program (after a restore); tests put a recorder in its place.
extern const state::Provider<std::function<void()>> closeApplicationProvider;
void useCloseApplication(state::ProviderContainer &container, std::function<void()> close);

} // namespace qv
