/*
 * Chooses the screen the root view shows from a flat set of sign-in and branch flags, and fills
 * those flags from the data-file, sign-in and branch holders. The filler stops reading once the
 * flags already decide the screen. The branch holders are watched only when the choice can reach
 * the branch rules, and the branch list only for an owner with no active branch.
 */
#include "providers/first_screen_provider.h"

#include "core/constants/enums.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

namespace qv {

namespace {

bool isOwner(const QString &role)
{
    return tryParseEnum<UserRole>(role) == UserRole::owner;
}

} // namespace

bool firstScreenNeedsBranch(const FirstScreenInput &input)
{
    // These are the same four conditions chooseFirstScreen checks first; they must stay in step,
    // or the filler would skip branch fields the choice then reads.
    return !input.dataFileUnusable && !input.isLoading && !input.requiresOfflineLogin && (input.hasCurrentUser || input.isOfflineSession);
}

FirstScreen chooseFirstScreen(const FirstScreenInput &input)
{
    if (input.dataFileUnusable)
        return FirstScreen::dataFileProblem;
    if (input.isLoading)
        return FirstScreen::loading;
    if (input.requiresOfflineLogin)
        return FirstScreen::offlineLogin;
    if (!input.hasCurrentUser && !input.isOfflineSession)
        return FirstScreen::login;
    if (!input.hasActiveBranch && input.awaitingBranches)
        return FirstScreen::loading;
    if (!input.hasActiveBranch && input.followingBranches)
        return FirstScreen::mainFrame;
    // For example, an owner whose business has no live branch gets the main frame, while a manager
    // with no active branch, or an owner whose business has branches, gets the gate.
    if (!input.hasActiveBranch && !(isOwner(input.role) && !input.hasBranches))
        return FirstScreen::branchGate;
    return FirstScreen::mainFrame;
}

const state::Provider<FirstScreenInput> firstScreenInputProvider{
    "firstScreenInputProvider",
    [](state::Ref ref) {
        FirstScreenInput input;
        input.dataFileUnusable = ref.watch(dataFileProblemProvider).has_value();
        const AuthState auth = ref.watch(authProvider);
        input.isLoading = auth.isLoading;
        input.requiresOfflineLogin = auth.requiresOfflineLogin;
        input.hasCurrentUser = auth.currentUser.has_value();
        input.isOfflineSession = auth.isOfflineSession;
        input.role = auth.role;
        if (!firstScreenNeedsBranch(input))
            return input;
        const ActiveBranchState active = ref.watch(activeBranchProvider);
        input.hasActiveBranch = !active.activeBranchId.isEmpty();
        // For any other role the await and follow flags stay false and hasBranches stays true, so
        // a missing branch leads straight to the gate.
        if (input.hasActiveBranch || !isOwner(input.role))
            return input;
        input.awaitingBranches = active.awaitingBranches;
        input.followingBranches = active.followingBranches;
        const state::AsyncValue<std::vector<db::Branch>> branches = ref.watch(branchListProvider);
        if (branches.hasValue())
            input.hasBranches = !branches.value().empty();
        else if (branches.isLoading())
            input.isLoading = true;
        // A list that failed to load: the branch gate, which can say so.
        return input;
    },
    state::Lifetime::KeepAlive};

} // namespace qv
