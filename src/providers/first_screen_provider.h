#pragma once

#include "core/state/container.h"

#include <QString>

namespace qv {

// The screens the root view can show once the splash is gone.
enum class FirstScreen { loading, offlineLogin, login, branchGate, mainFrame, dataFileProblem };

// What the first-screen choice reads from the sign-in state and the branch
// holders.
struct FirstScreenInput {
    bool isLoading = false;            // a sign-in step is running
    bool requiresOfflineLogin = false; // the PIN sign-in screen is due
    bool hasCurrentUser = false;       // a backend account is signed in
    bool isOfflineSession = false;     // the session rests on local user rows
    QString role;                      // "owner", "manager", ... (empty: none)
    bool hasActiveBranch = false;      // a branch is active on this computer
    bool awaitingBranches = false;     // an owner's branches are on their way from the cloud
    bool followingBranches = false;    // the owner's wait for them ended, but they are still followed
    bool hasBranches = true;           // the business has at least one live branch
    bool dataFileUnusable = false;     // the shop data file is another program's or damaged

    bool operator==(const FirstScreenInput &) const = default;
};

// The first rule that holds decides: a shop data file that cannot be used
// -> the page that says so (nothing else can work); loading -> spinner page; PIN sign-in
// due -> PIN screen; nobody signed in -> sign-in screen; no active branch
// while an owner's branches are still on their way -> spinner page; no
// active branch while that wait has ended but the branches are still
// followed -> the main frame, kept as it is when they come; no active
// branch -> branch gate, except for an owner whose business has no
// branch yet, who gets the main frame; otherwise the main frame (which
// opens on the delivery board for the delivery role).
FirstScreen chooseFirstScreen(const FirstScreenInput &input);

// Whether the choice gets as far as the branch rule, so the branch fields
// matter. The holder that fills the input watches the active branch and the
// branch list only then.
bool firstScreenNeedsBranch(const FirstScreenInput &input);

// Feeds the root view from the sign-in state, and - once the choice gets as
// far as the branch rule - from the active branch and, for an owner without
// one, the branch list. While that list first loads, or the owner's
// branches have not come from the cloud yet, the spinner page shows, so an
// owner never sees the wrong screen for a moment.
extern const state::Provider<FirstScreenInput> firstScreenInputProvider;

} // namespace qv
