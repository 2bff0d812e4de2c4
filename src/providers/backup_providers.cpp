#include "providers/backup_providers.h"

#include "providers/database_provider.h"
#include "providers/file_share_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace qv {

const state::Provider<std::shared_ptr<BackupService>> backupServiceProvider{
    "backupServiceProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const std::shared_ptr<FileShare> share = ref.watch(fileShareProvider);
        return std::make_shared<BackupService>(database, share ? share->folder() : QDir::tempPath());
    },
    state::Lifetime::KeepAlive};

BackupNotifier::BackupNotifier(std::shared_ptr<BackupService> service)
    : state::StateNotifier<Done>(Done::data(std::monostate{}))
    , _service(std::move(service))
{
}

QCoro::Task<QString> BackupNotifier::exportBackup()
{
    QPointer<BackupNotifier> self(this);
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
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            self->setState(Done::error(failure));
        std::rethrow_exception(failure);
    }
}

const state::NotifierProvider<BackupNotifier> backupNotifierProvider{
    "backupNotifierProvider",
    [](state::Ref ref) { return std::make_unique<BackupNotifier>(ref.watch(backupServiceProvider)); },
    state::Lifetime::KeepAlive};

const state::Provider<std::shared_ptr<FilePicker>> filePickerProvider{
    "filePickerProvider", [](state::Ref) { return std::shared_ptr<FilePicker>(); }, state::Lifetime::KeepAlive};

void useFilePicker(state::ProviderContainer &container, std::shared_ptr<FilePicker> picker)
{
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

} // namespace qv
