#pragma once

// Triggers taken out for the length of a bulk write inside the caller's
// transaction, to be made again from their statements when it is done.
#include <QList>
#include <QString>

namespace qv::db {

class Connection;

class PausedTriggers {
public:
    struct Trigger {
        QString name;
        QString statement; // what makes it again
    };

    explicit PausedTriggers(Connection &connection);
    // Makes the triggers again, when still paused; failures are left to
    // the transaction's rollback, which brings them back anyway.
    ~PausedTriggers();
    PausedTriggers(const PausedTriggers &) = delete;
    PausedTriggers &operator=(const PausedTriggers &) = delete;

    // Drops them; a rollback of the transaction brings them back with
    // everything else.
    void pause(QList<Trigger> triggers);
    bool paused() const { return _paused; }
    // Makes again those not there (after a rollback they are back already).
    void restore();

private:
    Connection &_connection;
    QList<Trigger> _triggers;
    bool _paused = false;
};

} // namespace qv::db
