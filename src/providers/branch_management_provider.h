#pragma once

#include "core/branches/branch_rules.h"
#include "core/database/tables/branches.h"
#include "core/state/container.h"
#include "providers/synced_write_notifier.h"

#include <QString>
#include <QCoro/QCoroTask>

namespace qv {

// The signed-in business's sales in centavos since today's midnight, since
// Monday's midnight and since the 1st of the month: the totals of its orders
// created from each start on that are neither cancelled nor deleted, in every
// branch (deleted branches and orders of no branch too).
struct BusinessSalesStats {
    qint64 todaySales = 0;
    qint64 weekSales = 0;
    qint64 monthSales = 0;

    bool operator==(const BusinessSalesStats &) const = default;
};

// The business's sales figures; re-read whenever orders are written, so a
// sale made while the screen is open shows at once. Zero without a business.
// Disposed when nothing watches it.
extern const state::FutureProvider<BusinessSalesStats> businessSalesStatsProvider;

// One branch's sales of today in centavos: its orders created since today's
// midnight that are neither cancelled nor deleted. Re-read whenever orders
// are written; dropped when nothing watches it.
extern const state::FutureProviderFamily<qint64, QString> branchSalesProvider;

namespace db {
class AppDatabase;
} // namespace db

// Adds, edits and soft-deletes the signed-in business's branches; each write
// and its queue item commit together. Only the owner may: anyone else is
// refused by the operation itself. Its state: idle (data), writing (loading)
// or the last write's failure (error). Operations throw their failure after
// putting it in the state; the screen shows it.
class BranchNotifier : public SyncedWriteNotifier {
public:
    BranchNotifier(db::AppDatabase *database, state::Ref ref);

    // A new branch, name and address trimmed, queued as "CREATE".
    QCoro::Task<db::Branch> createBranch(QString name, QString address);
    // Writes the trimmed name and address and queues what it wrote
    // ("UPDATE"); given what the form opened with, only a text that differs
    // from it (see db::writeBranchUpdate).
    QCoro::Task<db::Branch> updateBranch(QString id, QString name, QString address,
                                         std::optional<branches::BranchTexts> opened = std::nullopt);
    // Marks the branch deleted, its update time unchanged, and queues it as
    // `shown` with the deleted and pending marks ("DELETE"). Its orders,
    // stock, services and expenses stay as they are.
    QCoro::Task<db::Branch> deleteBranch(db::Branch shown);

private:
    state::Ref _ref;
};

extern const state::NotifierProvider<BranchNotifier> branchNotifierProvider;

} // namespace qv
