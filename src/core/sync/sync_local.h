#pragma once

// The local side of the sync: which tables travel, and the writes that
// inbound rows, inbound deletes and finished pushes make in the database.

#include "core/database/app_database.h"
#include "core/sync/sync_convert.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qv::sync {

// The tables whose rows are deleted softly (is_deleted) on the backend, in
// their fixed order (the tables' own sync facts say the same).
const QStringList &softDeleteTableNames();
// The tables that come in by realtime channel, in the order the channels open.
const QStringList &inboundTableNames();
// The synced tables a full pull reads, in the order they are read.
const QStringList &pullTableNames();

bool isSoftDeleteTable(const QString &table);
bool isInboundTable(const QString &table);

// What a batch of inbound rows did locally.
struct ApplyResult {
    int stored = 0;
    int unchanged = 0; // the file held it just so (every column): not written
    int kept = 0;    // a local deletion of the row is still queued or pending
    int skipped = 0; // no id
    int failed = 0;  // could not be built or written; logged
    QStringList failedIds;  // of those, the ones with an id
};

// Fills what an inbound row may lack: missing or null creation, update,
// payment, expense and clock-in times become now, and for shop settings the
// optional texts become "".
void fillInboundDefaults(const QString &table, Json &map, const QDateTime &now);

// Stores converted rows (local JSON form, `syncStatus` already set) of one
// inbound table in one transaction, each with the columns that this
// computer's queued updates of it change laid over (then marked pending).
// A row whose deletion made here is still queued or pending keeps the local
// row. The queue item `inFlightItem` (being sent now) is not laid over. A
// row that cannot be built or written is logged and skipped; a row that
// comes out, after those rules, equal in every column to the one stored
// is left unwritten; the others are stored (insert, or replace every
// column).
QCoro::Task<ApplyResult> applyInboundRows(db::AppDatabase &database, QString table, std::vector<Json> rows,
                                          qint64 inFlightItem = 0);

// One page of a full pull of `table` as the backend sent it (its columns,
// times in epoch milliseconds): each row is converted to the local form,
// marked synced and given its defaults (fillInboundDefaults at `now`), then
// the page is stored as applyInboundRows does. A row that cannot be
// converted is logged and skipped.
QCoro::Task<ApplyResult> storePulledRows(db::AppDatabase &database, QString table, Json rows, QDateTime now,
                                         qint64 inFlightItem = 0);

// An inbound delete: softly (is_deleted, "synced") for orders, customers,
// expenses, inventory items and branches; the row is removed for the other
// inbound tables (shop settings included). A row that still has a queue
// item is left alone. True when a row changed.
QCoro::Task<bool> applyInboundDelete(db::AppDatabase &database, QString table, QString id);

// One member of the business as a local user.
struct MemberUser {
    QString id;
    QString fullName;
    QString email;
    QString role;
};
// Inserts each member, or updates an existing user of that id (name,
// address, role, business, active, created now; the PIN is kept). A member
// whose address another local user holds is logged and skipped.
QCoro::Task<int> storeMembers(db::AppDatabase &database, QString businessId, std::vector<MemberUser> members,
                              QDateTime now);

// A change the cloud refused (it held the row otherwise): its queue item
// `itemId` goes (none for 0: the change stays, without its stock), and with
// it the items that wait on its `stockToken` (codes::queueKey::afterChange):
// their movements are taken back here and their items counted again, in one
// transaction. Returns how many movements were taken back.
QCoro::Task<int> dropRefusedChange(db::AppDatabase &database, qint64 itemId, QString stockToken);

// `sync_status` = "synced" on the row, for the soft-delete tables only;
// failures are dropped.
QCoro::Task<> markLocalAsSynced(db::AppDatabase &database, QString table, QString id);

} // namespace qv::sync
