#pragma once

#include "core/state/container.h"
#include "core/utils/error_text.h"
#include "providers/auth_state.h"
// The backend holders the sign-in runs on, for the files that reach them here.
#include "providers/supabase_provider.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace qv {

namespace db {
class AppDatabase;
}
class SupabaseService;
class SyncEngine;

// Owns the sign-in state: restores the session at start-up, follows the
// backend client's sign-in and sign-out events and resolves the business,
// role and branch of a backend account.
//
// Sign-in events are judged when the client announces them and acted on
// from the event loop (judged again then): an event that a running step of
// our own causes is ignored even if it is delivered after that step ended.
class AuthNotifier : public state::StateNotifier<AuthState> {
public:
    // Starts restoring the session at once; the state is Loading until then.
    AuthNotifier(db::AppDatabase *database, SupabaseService *service, SyncEngine *syncEngine, state::Ref ref);
    ~AuthNotifier() override;

    // Sets up the session of a backend account: its business, role and
    // branch from the backend (a member, else the owner of the business with
    // the account's e-mail address), then the active branch and the sync
    // engine. When the backend cannot be asked (no network, timeout, server
    // error) a local user with the account's e-mail address stands in;
    // without one, or when the backend refused the look-up, the account is
    // signed out with that failure's own text. When it answers that the
    // account has no business, the account is signed out with "No business
    // profile found for this user.". True when the session was set up; false
    // when it failed (the error is in the state) or when the same account is
    // being set up already.
    QCoro::Task<bool> loadUserContextManually(backend::User account);

    // Forgets the error; keeps everything else.
    void clearError();

    // Marks a backend step that a screen runs itself (the business account
    // creation) as a running sign-in step: loading, so the sign-in events it
    // causes are not resolved on their own. endStep() settles the state
    // again when the step ends without loadUserContextManually.
    void beginStep();
    void endStep();

    // Ends the session: a cloud session signs the backend client out (a
    // failure of that is ignored) and ends logged out; a session on this
    // computer returns to the PIN sign-in of the same business. The active
    // branch is cleared either way.
    QCoro::Task<> logout();
    // From the PIN sign-in screen back to the cloud sign-in: logged out,
    // nothing else touched.
    void switchToCloudLogin();

    // Cloud sign-in of an owner. The outcome is in the state: a Cloud
    // session, or an error ("Incorrect email or password. Please try
    // again.", "Access denied. Please use the Employee login tab.", ...).
    QCoro::Task<> loginBusinessAccount(QString email, QString password);
    // Cloud sign-in of an employee into the business with this short ID.
    // The outcome is in the state ("Incorrect Business ID, email, or
    // password.", "Business ID not found.", "You are not authorized to
    // access this business.", ...).
    QCoro::Task<> loginEmployeeAccount(QString businessCode, QString email, QString password);
    // PIN sign-in of a local user; true when signed in, else "Invalid PIN"
    // (or another failure) in the state. A PIN still stored bare is stored
    // hashed after it matched.
    QCoro::Task<bool> loginOffline(QString userId, QString pin);
    // First-run setup of a shop on this computer: its settings, the owner
    // (the contact number in the e-mail column, the PIN hashed) and "Main
    // Branch", all in one transaction; then the PIN screen is due. A failure
    // leaves nothing written and its text in the state.
    QCoro::Task<> startOfflineSession(QString shopName, QString ownerName, QString contactNumber, QString address,
                                      QString pin, QString businessId);
    // Creates a cloud business account: checks that the e-mail address is
    // new to the backend, signs the owner up, writes the `businesses` row,
    // signs in and sets up the owner's session. Throws when the address is
    // taken or cannot be checked (nothing is created then); every later
    // failure ends in the state ("Account creation failed: ...").
    QCoro::Task<> registerBusiness(QString businessName, QString ownerName, QString email, QString mobile,
                                   QString password);
    // The account operations below put a failure in the state and also
    // throw it to the caller.
    //
    // Checks the current password by signing in again, then sets the new
    // one ("No online user found.", "Current password is incorrect.").
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    // Replaces the signed-in local user's PIN ("No offline user found.",
    // "Current PIN is incorrect.").
    QCoro::Task<> changePin(QString currentPin, QString newPin);
    // Whether `typed` is the PIN of the signed-in business's owner (the
    // first one stored); false when that owner has no PIN. Leaves the state
    // as it is; a failure to read or check throws.
    QCoro::Task<bool> verifyOwnerPin(QString typed);
    // Creates (or links) an employee's account as "staff" of the signed-in
    // owner's business, the owner staying signed in; with a branch ID, also
    // assigns that branch in this business's membership ("Owner context
    // missing. Please log in again.", the account service's failures, or a
    // failure when the branch could not be assigned).
    QCoro::Task<> createEmployee(std::optional<QString> branchId, QString email, QString fullName,
                                 QString ownerPassword, QString employeePassword);

    // Whether the start-up restore has finished.
    bool isInitialized() const { return _initialized; }

private:
    // How a failed step reports: the text its failure shows as in the
    // state, and whether the caller gets the failure too.
    struct StepRules {
        QString (*describe)(const std::exception_ptr &failure);
        bool rethrow = false;
    };
    // Runs one step: loading while it runs; a failure goes into the state
    // (if this notifier still exists) as `rules` say, and a step that gives
    // a value then gives the empty one (false). Success states are the
    // step's own.
    template <typename T>
    QCoro::Task<T> runStep(StepRules rules, std::function<QCoro::Task<T>()> step);

    // The steps behind the public operations of the same name.
    QCoro::Task<bool> setUpCloudSession(backend::User account);
    QCoro::Task<> endSession();
    QCoro::Task<> signInOwner(QString email, QString password);
    QCoro::Task<> signInEmployee(QString businessCode, QString email, QString password);
    QCoro::Task<bool> signInWithPin(QString userId, QString pin);
    QCoro::Task<> setUpFirstShop(QString shopName, QString ownerName, QString contactNumber, QString address,
                                 QString pin, QString businessId);
    QCoro::Task<> replacePassword(QString currentPassword, QString newPassword);
    QCoro::Task<> replacePin(QString currentPin, QString newPin);
    QCoro::Task<> addEmployee(std::optional<QString> branchId, QString email, QString fullName,
                              QString ownerPassword, QString employeePassword);

    QCoro::Task<> _initialize();
    // An owner's session whose sign-in pull did not store the branches:
    // once a pull stores them, an owner still without a branch gets the one
    // live branch, as a sign-in with them would have given. Until then an
    // owner with no branch here waits for them (the root view's spinner),
    // unless they are refused for good or no pull can bring them soon (no
    // answer from the backend, or its next try far off): then the main
    // frame shows, and stays as it is when they come.
    struct BranchFollow {
        QString userId;
        QString businessId;
        bool waitOver = false;
    };
    void branchesStored(const QString &businessId);
    void branchesOutOfReach(const QString &businessId);
    void pullLeftBranches();
    void stopAwaitingBranches();
    QCoro::Task<> chooseLoneBranch(QString userId, QString businessId);
    bool acceptsEvent(const backend::AuthStateChange &change) const;
    void handleEvent(const backend::AuthStateChange &change);

    db::AppDatabase *_database;
    SupabaseService *_service;
    SyncEngine *_syncEngine;
    state::Ref _ref;
    bool _initialized = false;
    std::optional<BranchFollow> _branchFollow;
};

// The sign-in state for the life of the container; its notifier is the
// AuthNotifier.
extern const state::NotifierProvider<AuthNotifier> authProvider;

// The signed-in business ID for a holder's build: the build runs again when
// it changes, and only then (not on every change of the sign-in state).
QString watchBusinessId(const state::Ref &ref);

} // namespace qv
