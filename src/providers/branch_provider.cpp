#include "providers/branch_provider.h"

#include "core/constants/enums.h"
#include "core/state/watched_query.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

namespace qv {

ActiveBranchNotifier::ActiveBranchNotifier(db::AppDatabase *database)
    : _database(database)
{
    if (!database)
        return;
    connect(database, &db::AppDatabase::tablesUpdated, this, [this](const QSet<QString> &tables) {
        if (tables.contains(QStringLiteral("branches")))
            checkActiveBranch();
    });
}

void ActiveBranchNotifier::setState(ActiveBranchState next)
{
    const bool check = !next.activeBranchId.isEmpty() && next.activeBranchId != state().activeBranchId;
    StateNotifier::setState(std::move(next));
    // A sign-in may name a branch deleted since: left as soon as that is read.
    if (check)
        checkActiveBranch();
}

QCoro::Task<> ActiveBranchNotifier::checkActiveBranch()
{
    const QString branchId = state().activeBranchId;
    if (branchId.isEmpty() || !_database || _database->isClosed())
        co_return;
    QPointer<ActiveBranchNotifier> self(this);
    bool deleted = false;
    try {
        // Only a row that is here and marked deleted counts: a branch not
        // pulled yet is not a deleted one.
        db::SelectOptions query;
        query.where = _database->branches().id.eq(branchId);
        auto reading = _database->selectFirst<db::Branch>(query);
        const std::optional<db::Branch> row = co_await std::move(reading);
        deleted = row && row->isDeleted;
    } catch (...) {
        co_return;
    }
    if (self && deleted)
        self->leaveDeletedBranch(branchId);
}

void ActiveBranchNotifier::leaveDeletedBranch(const QString &branchId)
{
    if (branchId.isEmpty() || state().activeBranchId != branchId)
        return;
    setState(ActiveBranchState{});
}

void ActiveBranchNotifier::initialize(const std::vector<db::Branch> &branches, const QString &role,
                                      const QString &assignedBranchId)
{
    if (tryParseEnum<UserRole>(role) == UserRole::owner) {
        setState(ActiveBranchState{
            .activeBranchId = branches.size() == 1 ? branches.front().id : QString(),
            .assignedBranchId = {},
            .isLocked = false,
        });
        return;
    }
    setState(ActiveBranchState{
        .activeBranchId = assignedBranchId,
        .assignedBranchId = assignedBranchId,
        .isLocked = true,
    });
}

void ActiveBranchNotifier::setActiveBranch(const QString &branchId)
{
    if (state().isLocked)
        return;
    setState(ActiveBranchState{.activeBranchId = branchId, .assignedBranchId = {}, .isLocked = false});
}

void ActiveBranchNotifier::reset()
{
    setState(ActiveBranchState{});
}

const state::NotifierProvider<ActiveBranchNotifier> activeBranchProvider{
    "activeBranchProvider",
    [](state::Ref ref) { return std::make_unique<ActiveBranchNotifier>(ref.read(databaseProvider)); },
    state::Lifetime::KeepAlive};

const state::FutureProvider<std::vector<db::Branch>> branchListProvider{
    "branchListProvider",
    [](state::Ref ref) -> QCoro::Task<std::vector<db::Branch>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        if (businessId.isEmpty())
            co_return std::vector<db::Branch>{};
        const auto &branches = database->branches();
        const db::SelectOptions query = db::liveBranchesOf(branches, businessId, branches.name.asc());
        auto read = state::watchSelect<db::Branch>(ref, database, query);
        auto rows = co_await read;
        co_return rows;
    },
    state::Lifetime::KeepAlive};

} // namespace qv
