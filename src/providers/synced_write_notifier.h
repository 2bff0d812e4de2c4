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
}

// A notifier whose operations are synced writes (the rows and their queue
// items in one transaction). Its state is loading while one runs, then idle
// again, or the write's failure, which the caller gets thrown as well.
class SyncedWriteNotifier : public state::StateNotifier<state::AsyncValue<std::monostate>> {
protected:
    using Idle = state::AsyncValue<std::monostate>;

    explicit SyncedWriteNotifier(db::AppDatabase *database)
        : state::StateNotifier<Idle>(Idle::data(std::monostate{}))
        , _database(database)
    {
    }

    template <typename T, typename F>
    QCoro::Task<T> write(F body)
    {
        QPointer<SyncedWriteNotifier> self(this);
        setState(Idle::loading());
        try {
            auto committed = syncedWriteOn(_database, std::move(body));
            if constexpr (std::is_void_v<T>) {
                co_await committed;
                if (self)
                    self->setState(Idle::data(std::monostate{}));
            } else {
                T written = co_await committed;
                if (self)
                    self->setState(Idle::data(std::monostate{}));
                co_return written;
            }
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (self)
                self->setState(Idle::error(failure));
            std::rethrow_exception(failure);
        }
    }

    db::AppDatabase *_database;

private:
    // The database's type as a template parameter, so that this header
    // needs only its declaration: the notifiers' sources, which call
    // write(), include the database.
    template <typename Database, typename F>
    static auto syncedWriteOn(Database *database, F body)
    {
        return database->syncedWrite(std::move(body));
    }
};

} // namespace qv
