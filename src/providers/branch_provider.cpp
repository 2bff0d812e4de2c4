#include "providers/branch_provider.h"

#include "core/constants/enums.h"
#include "core/state/watched_query.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

#include <QPointer>

#include <memory>

namespace qv {

namespace {

// Leaves the active branch when its local row is marked deleted: nothing
// chosen and nothing locked (reset), so an owner or manager chooses again at
// the branch gate and a member whose assigned branch it was counts as having
// none (the gate lets them choose instead of holding them to a branch that
// is gone). Only a row that is here and marked deleted counts: a branch not
// pulled yet, or a list still loading, leaves nothing.
QCoro::Task<> leaveIfDeleted(QPointer<ActiveBranchNotifier> notifier, QPointer<db::AppDatabase> database)
{
    if (!notifier || !database || database->isClosed())
        co_return;
    const QString branchId = notifier->state().activeBranchId;
    if (branchId.isEmpty())
        co_return;
    bool deleted = false;
    try {
        db::SelectOptions query;
        query.where = database->branches().id.eq(branchId);
        auto reading = database->selectFirst<db::Branch>(query);
        const std::optional<db::Branch> row = co_await std::move(reading);
        deleted = row && row->isDeleted;
    } catch (...) {
        co_return;
    }
    if (deleted && notifier && notifier->state().activeBranchId == branchId)
        notifier->reset();
}

// Checks after every write to the branches table (here or by a pull) and
// after every change of the active branch (a sign-in may name a branch
// deleted since).
void followDeletedBranches(ActiveBranchNotifier *notifier, db::AppDatabase *database)
{
    if (!database)
        return;
    QPointer<ActiveBranchNotifier> held(notifier);
    QPointer<db::AppDatabase> source(database);
    QObject::connect(database, &db::AppDatabase::tablesUpdated, notifier, [held, source](const QSet<QString> &tables) {
        if (tables.contains(QStringLiteral("branches")))
            leaveIfDeleted(held, source);
    });
    auto shown = std::make_shared<QString>();
    QObject::connect(notifier, &state::StateNotifierBase::stateChanged, notifier, [held, source, shown] {
        if (!held || held->state().activeBranchId == *shown)
            return;
        *shown = held->state().activeBranchId;
        leaveIfDeleted(held, source);
    });
}

} // namespace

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

void ActiveBranchNotifier::awaitBranches()
{
    if (state().isLocked || !state().activeBranchId.isEmpty() || state().awaitingBranches)
        return;
    ActiveBranchState next = state();
    next.awaitingBranches = true;
    setState(next);
}

void ActiveBranchNotifier::endBranchWait()
{
    if (!state().awaitingBranches)
        return;
    ActiveBranchState next = state();
    next.awaitingBranches = false;
    next.followingBranches = true;
    setState(next);
}

void ActiveBranchNotifier::stopAwaitingBranches()
{
    if (!state().awaitingBranches && !state().followingBranches)
        return;
    ActiveBranchState next = state();
    next.awaitingBranches = false;
    next.followingBranches = false;
    setState(next);
}

const state::NotifierProvider<ActiveBranchNotifier> activeBranchProvider{
    "activeBranchProvider",
    [](state::Ref ref) {
        auto notifier = std::make_unique<ActiveBranchNotifier>();
        followDeletedBranches(notifier.get(), ref.read(databaseProvider));
        return notifier;
    },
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
