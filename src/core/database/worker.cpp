#include "core/database/worker.h"

#include <malloc.h>
#include <mutex>

namespace qv::db {

namespace {
// Rows are built on the database thread and freed on the UI thread. With
// glibc's defaults each such free can shrink the worker's heap, which the
// next query grows again: most of a query's cost went to that trimming.
// Fixed thresholds (set once, for the process, when the first database
// worker is made) keep up to 64 MiB of freed memory for reuse; blocks of
// 32 MiB and more still go straight back to the system.
void keepFreedMemoryForReuse()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    });
}
} // namespace

DatabaseWorker::DatabaseWorker(Opener opener)
    : _opener(std::move(opener))
{
    keepFreedMemoryForReuse();
}

DatabaseWorker::~DatabaseWorker()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable())
        _thread.join();
}

bool DatabaseWorker::started() const
{
    std::lock_guard lock(_mutex);
    return _thread.joinable();
}

void DatabaseWorker::submit(Job job)
{
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
        if (!_thread.joinable())
            _thread = std::thread([this] { loop(); });
    }
    _wake.notify_one();
}

void DatabaseWorker::closeConnection(std::function<void()> done)
{
    submit([this, done = std::move(done)](Connection *, std::exception_ptr) {
        _connection.reset();
        done();
    });
}

void DatabaseWorker::loop()
{
    // Opening runs once, before the first job; statements that arrived while
    // it ran wait in the queue for it.
    try {
        _connection = _opener();
    } catch (...) {
        _openError = std::current_exception();
    }
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_jobs.empty())
                return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        job(_connection.get(), _connection ? nullptr : _openError);
    }
}

} // namespace qv::db
