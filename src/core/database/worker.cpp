#include "core/database/worker.h"

namespace qv::db {

DatabaseWorker::DatabaseWorker(Opener opener)
    : _opener(std::move(opener))
{}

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
