#pragma once

#include "core/database/connection.h"

#include <functional>

namespace qv::db {

// The create and upgrade strategy, run once at the first opening inside one
// transaction, so a failure leaves the file as it was.
struct Migration {
    using Step = std::function<void(Connection &connection, int from, int to)>;
    // Creates every table of the schema, in create order.
    Step onCreate;
    // Brings a file of another version up to `to`.
    Step onUpgrade;
    // Runs at every opening, after the create or upgrade step (inside its
    // transaction when there is one): creates the missing indexes; the
    // standard one also gives items stored before stock was counted from
    // movements their opening movement (ensureOpeningStock).
    std::function<void(Connection &connection)> onOpen;

    static Migration standard();
};

// Creates the tables that are missing.
void createAllTables(Connection &connection);
// Creates the indexes that are missing (IF NOT EXISTS), and the order
// search index and the analytics tallies when the file lacks them; drops the
// indexes that others replaced.
void createAllIndexes(Connection &connection);
// The upgrade of older files to the current version.
void upgradeSchema(Connection &connection, int from, int to);

// What the user is told about a file made by a newer version of the program.
QString newerFileMessage(const QString &path);
// Throws (with that message, changing nothing) when the file's version is
// above the one this program writes.
void refuseNewerFile(Connection &connection);

// Throws UnusableFileException (changing nothing) when the file holds
// tables and none of them is one of ours. An empty file passes.
void refuseForeignFile(Connection &connection);

// Reads the stored version and runs the create or upgrade step, then writes
// the current version; all in one transaction. A newer file is refused, and
// so is another program's.
void runMigration(Connection &connection, const Migration &migration);

} // namespace qv::db
