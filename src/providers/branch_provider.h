#pragma once

#include "core/database/tables/branches.h"
#include "core/state/container.h"

#include <QString>

#include <vector>

namespace qv {

// The branch this computer works in.
struct ActiveBranchState {
    // Empty: no branch chosen.
    QString activeBranchId;
    // The branch assigned to a member who is not the owner.
    QString assignedBranchId;
    // The choice is fixed to the assigned branch on this computer.
    bool isLocked = false;
    // An owner signed in before the shop's branches came: nothing is chosen
    // yet and the root view waits for them rather than show a screen
    // without a branch.
    bool awaitingBranches = false;
    // That wait has ended (the branches refused, out of reach or their next
    // try far off) with nothing chosen, and they are still followed: until a
    // pull brings them and the one branch is chosen, the main frame stays as
    // it is rather than pass through the branch gate.
    bool followingBranches = false;

    bool operator==(const ActiveBranchState &) const = default;
};

class ActiveBranchNotifier : public state::StateNotifier<ActiveBranchState> {
public:
    ActiveBranchNotifier() = default;

    // At the end of every sign-in: an owner gets the business's only branch
    // (none when it has several or none) and may choose; every other role
    // is locked to its assigned branch, which may be none.
    void initialize(const std::vector<db::Branch> &branches, const QString &role, const QString &assignedBranchId);
    // The branch gate's choice; ignored while locked.
    void setActiveBranch(const QString &branchId);
    // Log-out: nothing chosen, nothing locked.
    void reset();
    // The wait for an owner's branches, while nothing is chosen; any choice
    // (initialize, setActiveBranch, reset) ends it too, and the follow after it.
    void awaitBranches();
    // The wait ends while the branches are still followed.
    void endBranchWait();
    // Neither the wait nor the follow after it.
    void stopAwaitingBranches();
};

extern const state::NotifierProvider<ActiveBranchNotifier> activeBranchProvider;

// The live branches of the signed-in business by name, anew after every
// write to the branches table; empty without a business.
extern const state::FutureProvider<std::vector<db::Branch>> branchListProvider;

} // namespace qv
