#pragma once

// Stock as the sum of its movements. Movements are only ever added, on any
// computer, so an item's quantity is its opening stock plus every movement
// since; two counters selling one item at once each add a movement and both
// count. A stored quantity is a figure derived from them, never taken from
// another computer as it stands.

#include "core/database/app_database.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace qv::db {

// The reason recorded for an item's opening stock.
inline const QString kOpeningStockReason = QStringLiteral("Opening stock");

// The id of an item's opening movement: made from the item's id, so every
// computer gives an item the same one and the cloud keeps one of them.
QString openingMovementId(const QString &itemId);

// Sets the item's quantity to the sum of its movements (not clamped: sales
// made at once elsewhere can take it below zero). Left alone while the
// item's opening movement has not arrived here; returns the quantity
// stored, or nothing when left alone or the item is not here.
std::optional<double> settleStock(Transaction &tx, const QString &itemId);

// The stored quantities of those of these items that are here.
std::map<QString, double> stockLevels(Transaction &tx, const QStringList &itemIds);

// Settles each item after rows from another computer were stored. An item
// whose quantity is no longer what `before` held is queued ("UPDATE") with
// only its id, business and quantity, so the cloud's figure
// follows the movements too; one not in `before` was just brought in and
// is left to the computer that made it.
void settleInboundStock(Transaction &tx, const std::map<QString, double> &before, const QStringList &itemIds);

// Movements made here that the cloud will never take (the change of the
// order they put stock back for was refused there): removed, their queue
// items already gone, and their items counted again; an item whose
// quantity changed is queued as settleInboundStock does.
void takeBackMovements(Transaction &tx, const QStringList &movementIds);

// Incoming movements replace a still-queued local copy of the same id (only
// an opening movement can have one): its queue items are dropped, so the
// copy the cloud accepted first is the one every computer keeps.
void yieldQueuedMovements(Transaction &tx, const QStringList &movementIds);

// Gives every item without an opening movement one, dated at the item's
// creation, of the quantity that makes its movements add up to its stored
// quantity, and queues it ("CREATE"). Run at every opening of the file;
// items that have one are left alone.
void ensureOpeningStock(Connection &connection);

} // namespace qv::db
