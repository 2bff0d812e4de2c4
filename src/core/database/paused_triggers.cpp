/*
 * Drops caller-named triggers on one connection and later recreates, from their saved statements,
 * only those sqlite_master no longer lists, so nothing is made twice after a rollback. The
 * destructor restores only while still paused and swallows any failure.
 */
#include "core/database/paused_triggers.h"

#include "core/database/connection.h"

#include <QSet>

namespace qv::db {

PausedTriggers::PausedTriggers(Connection &connection)
    : _connection(connection)
{
}

PausedTriggers::~PausedTriggers()
{
    if (!_paused)
        return;
    try {
        restore();
    } catch (...) {
    }
}

void PausedTriggers::pause(QList<Trigger> triggers)
{
    _triggers = std::move(triggers);
    for (const Trigger &t : std::as_const(_triggers))
        _connection.exec(QStringLiteral("DROP TRIGGER \"%1\";").arg(t.name));
    _paused = true;
}

void PausedTriggers::restore()
{
    // Cleared before any query runs, so a restore that throws leaves the destructor nothing to
    // retry.
    _paused = false;
    const QueryResult found =
        _connection.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'"));
    QSet<QString> present;
    for (const auto &row : found.rows)
        present.insert(readText(row.at(0)));
    for (const Trigger &t : std::as_const(_triggers)) {
        if (!present.contains(t.name))
            _connection.exec(t.statement);
    }
}

} // namespace qv::db
