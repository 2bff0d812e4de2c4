#include "providers/branch_provider.h"

#include "core/constants/enums.h"
#include "core/state/watched_query.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

namespace qv {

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
    "activeBranchProvider", [](state::Ref) { return std::make_unique<ActiveBranchNotifier>(); },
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
