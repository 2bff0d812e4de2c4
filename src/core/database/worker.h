#pragma once

#include "core/database/connection.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qv::db {

// The lazy connection: a background thread that opens the file at the first
// job, once, and then runs jobs one at a time in arrival order. A failed
// opening is kept and handed to every later job of the run.
class DatabaseWorker {
public:
    // Opens the file and brings its schema up to date; runs on the worker.
    using Opener = std::function<std::unique_ptr<Connection>()>;
    // A job gets the open connection, or null with the opening's failure.
    using Job = std::function<void(Connection *connection, std::exception_ptr openError)>;

    explicit DatabaseWorker(Opener opener);
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    void submit(Job job);
    // Runs the pending jobs, then closes the connection on the worker.
    void closeConnection(std::function<void()> done);
    bool started() const;

private:
    void loop();

    Opener _opener;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stopping = false;
    std::thread _thread;
    std::unique_ptr<Connection> _connection;
    std::exception_ptr _openError;
};

} // namespace qv::db
