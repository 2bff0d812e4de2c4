#pragma once

#include "core/state/container.h"

#include <QPointer>
#include <QCoro/QCoroTask>

#include <exception>
#include <type_traits>
#include <variant>

namespace qv {

namespace db {
class AppDatabase;
} // namespace db

// Whether a synced write shows in the state of the notifier that runs it.
enum class WriteProgress {
    // Loading while it runs, then idle again or its failure.
    shown,
    // The state is left as it is: an operation the state does not follow, or
    // a state that is not a write's progress (a change counter, texts shown),
    // which the notifier sets itself once the write committed.
    kept,
};

// The base of every notifier whose operations are synced writes. Each
// operation runs its body through write<T>(body): the rows, their audit line
// and their queue items in one transaction (AppDatabase::syncedWrite),
// nothing written on failure. The failure is thrown to the caller either way.
template <typename S>
class SyncedWriteNotifierOf : public state::StateNotifier<S> {
protected:
    using Idle = state::AsyncValue<std::monostate>;
    // Only a state that is a write's progress can show one.
    static constexpr bool showsProgress = std::is_same_v<S, Idle>;

    SyncedWriteNotifierOf(db::AppDatabase *database, S initial)
        : state::StateNotifier<S>(std::move(initial))
        , _database(database)
    {
    }

    // `Database` only defers the use of AppDatabase to the notifier's source,
    // so this header needs no database header.
    template <typename T, typename F, typename Database = db::AppDatabase>
    QCoro::Task<T> write(F body, WriteProgress progress = showsProgress ? WriteProgress::shown : WriteProgress::kept)
    {
        QPointer<SyncedWriteNotifierOf> self(this);
        Database *database = _database;
        const bool shown = progress == WriteProgress::shown;
        if (shown)
            show(Idle::loading());
        try {
            auto committed = database->syncedWrite(std::move(body));
            if constexpr (std::is_void_v<T>) {
                co_await committed;
                if (shown && self)
                    self->show(Idle::data(std::monostate{}));
            } else {
                T written = co_await committed;
                if (shown && self)
                    self->show(Idle::data(std::monostate{}));
                co_return written;
            }
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (shown && self)
                self->show(Idle::error(failure));
            std::rethrow_exception(failure);
        }
    }

    db::AppDatabase *_database;

private:
    void show(Idle progress)
    {
        if constexpr (showsProgress)
            this->setState(std::move(progress));
    }
};

// A notifier whose state is only its writes' progress: idle (data), writing
// (loading) or the last failure (error).
class SyncedWriteNotifier : public SyncedWriteNotifierOf<state::AsyncValue<std::monostate>> {
protected:
    explicit SyncedWriteNotifier(db::AppDatabase *database)
        : SyncedWriteNotifierOf(database, Idle::data(std::monostate{}))
    {
    }
};

} // namespace qv
