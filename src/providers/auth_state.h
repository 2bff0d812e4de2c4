#pragma once

#include "core/auth/auth_types.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace qv {

struct AuthStateChanges;

// Who is signed in, how, to which business and branch, and whether a
// sign-in step is running or has failed. Text fields are empty when unset.
//
// The five states: Loading (isLoading); LoggedOut (nothing set); NeedsPin
// (requiresOfflineLogin and isOfflineSession, with the business of a local
// user); Cloud (currentUser and businessId, not offline); Offline
// (isOfflineSession with businessId and localUserId, after a PIN sign-in).
struct AuthState {
    // The backend account of a session resolved through the backend.
    std::optional<backend::User> currentUser;
    // The signed-in person: the backend account's ID, or a local user's ID.
    QString localUserId;
    // The person's label: the account's e-mail address, or the local user's
    // full name in sessions begun on this computer.
    QString localUserEmail;
    QString businessId;
    // The branch the cloud membership assigns.
    QString branchId;
    // "owner", "manager", "cashier", "staff" or "delivery".
    QString role;
    bool isLoading = true;
    // A message for the sign-in screens.
    QString error;
    // The session rests on local user rows, not on a cloud membership.
    bool isOfflineSession = false;
    // The PIN sign-in screen is due.
    bool requiresOfflineLogin = false;

    // Every field empty, every flag false.
    static AuthState loggedOut();

    // A copy with the given fields changed. A field not given, or given as
    // an empty text, keeps its value - except `error`, which is never
    // carried over: a copy that names no error has none.
    AuthState copyWith(const AuthStateChanges &changes) const;

    bool operator==(const AuthState &other) const;
};

// The fields of AuthState::copyWith, in the same order.
struct AuthStateChanges {
    std::optional<backend::User> currentUser;
    std::optional<QString> localUserId;
    std::optional<QString> localUserEmail;
    std::optional<QString> businessId;
    std::optional<QString> branchId;
    std::optional<QString> role;
    std::optional<bool> isLoading;
    std::optional<QString> error;
    std::optional<bool> isOfflineSession;
    std::optional<bool> requiresOfflineLogin;
};

// A failure whose message is shown as it is ("No business profile found
// for this user.").
class SignInError : public std::runtime_error {
public:
    explicit SignInError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace qv
