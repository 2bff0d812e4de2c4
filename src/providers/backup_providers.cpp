/*
 * Provides the backup service and a notifier that runs exports and restores while mirroring them
 * in an AsyncValue state, together with providers for the file picker, the program's close and the
 * wait before it, each of which a container can override. The notifier receives the close function
 * and the delay once, when its provider builds it. After a restore that closed the database,
 * success or failure, the notifier schedules one close on a single-shot timer tied to itself.
 */
#include "providers/backup_providers.h"

#include "providers/database_provider.h"
#include "providers/file_share_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>

namespace qv {

const state::Provider<std::shared_ptr<BackupService>> backupServiceProvider{
    "backupServiceProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const std::shared_ptr<FileShare> share = ref.watch(fileShareProvider);
        // Without sharing there is no private folder to write to.
        return std::make_shared<BackupService>(database, [share] { return share ? share->folder() : QString(); });
    },
    state::Lifetime::KeepAlive};

BackupNotifier::BackupNotifier(std::shared_ptr<BackupService> service, std::function<void()> close,
                               std::chrono::milliseconds closeDelay)
    : state::StateNotifier<Done>(Done::data(std::monostate{}))
    , _service(std::move(service))
    , _close(std::move(close))
    , _closeDelay(closeDelay)
{
}

void BackupNotifier::closeProgramLater()
{
    // The program cannot go on over a closed database: the close is made
    // here, which lives as long as the program, never in a screen that may
    // be gone by then.
    if (_closing)
        return;
    // Set before scheduling, so a second call, for example after a failed restore, never schedules
    // a second close.
    _closing = true;
    // The function is copied into the timer's lambda; because the notifier is the timer's context
    // object, Qt drops the call if the notifier is destroyed first.
    const std::function<void()> close = _close;
    QTimer::singleShot(_closeDelay, this, [close] {
        if (close)
            close();
    });
}

QCoro::Task<QString> BackupNotifier::exportBackup()
{
    // The notifier may be destroyed while the export is suspended, so the state is touched only
    // through this pointer after the await.
    QPointer<BackupNotifier> self(this);
    // A local copy of the service keeps it alive across the suspension even if the notifier goes
    // away.
    const std::shared_ptr<BackupService> service = _service;
    setState(Done::loading());
    try {
        auto writing = service->exportBackup();
        QString path = co_await std::move(writing);
        if (self)
            self->setState(Done::data(std::monostate{}));
        co_return path;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            self->setState(Done::error(failure));
        // The failure is rethrown after being put in the state, so the caller sees it as well as
        // the screen.
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> BackupNotifier::importBackup(QString path)
{
    QPointer<BackupNotifier> self(this);
    const std::shared_ptr<BackupService> service = _service;
    setState(Done::loading());
    try {
        auto restoring = service->importBackup(std::move(path));
        co_await std::move(restoring);
        // Success leaves the state loading; the close is only scheduled.
        if (self)
            self->closeProgramLater();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            self->setState(Done::error(failure));
            // The local service copy is asked even on failure: a restore that closed the database
            // before failing still ends the program.
            if (service->databaseClosed())
                self->closeProgramLater();
        }
        std::rethrow_exception(failure);
    }
}

const state::NotifierProvider<BackupNotifier> backupNotifierProvider{
    "backupNotifierProvider",
    [](state::Ref ref) {
        // The close function and the delay are read once here; overrides made after the notifier
        // exists do not reach it.
        return std::make_unique<BackupNotifier>(ref.watch(backupServiceProvider), ref.watch(closeApplicationProvider),
                                                ref.watch(restoreCloseDelayProvider));
    },
    state::Lifetime::KeepAlive};

const state::Provider<std::shared_ptr<FilePicker>> filePickerProvider{
    "filePickerProvider", [](state::Ref) { return std::shared_ptr<FilePicker>(); }, state::Lifetime::KeepAlive};

void useFilePicker(state::ProviderContainer &container, std::shared_ptr<FilePicker> picker)
{
    // The override keeps the provider's name and lifetime and returns the given picker every time.
    container.overrideWith(filePickerProvider,
                           state::Provider<std::shared_ptr<FilePicker>>(
                               "filePickerProvider", [picker](state::Ref) { return picker; },
                               state::Lifetime::KeepAlive));
}

const state::Provider<std::function<void()>> closeApplicationProvider{
    "closeApplicationProvider",
    [](state::Ref) { return std::function<void()>([] { QCoreApplication::quit(); }); },
    state::Lifetime::KeepAlive};

void useCloseApplication(state::ProviderContainer &container, std::function<void()> close)
{
    container.overrideWith(closeApplicationProvider,
                           state::Provider<std::function<void()>>(
                               "closeApplicationProvider", [close](state::Ref) { return close; },
                               state::Lifetime::KeepAlive));
}

const state::Provider<std::chrono::milliseconds> restoreCloseDelayProvider{
    "restoreCloseDelayProvider", [](state::Ref) { return kRestoreCloseDelay; }, state::Lifetime::KeepAlive};

void useRestoreCloseDelay(state::ProviderContainer &container, std::chrono::milliseconds delay)
{
    container.overrideWith(restoreCloseDelayProvider,
                           state::Provider<std::chrono::milliseconds>(
                               "restoreCloseDelayProvider", [delay](state::Ref) { return delay; },
                               state::Lifetime::KeepAlive));
}

} // namespace qv
