/*
 * Builds, merges and compares AuthState values: loggedOut gives an empty state that is not
 * loading, copyWith lays an AuthStateChanges over the current state field by field, and equality
 * compares every field, the user through sameUser.
 */
#include "providers/auth_state.h"

namespace qv {

namespace {

// Two absent users are equal and an absent one never equals a present one; two present users are
// equal only when their id, email, userMetadata and raw all match.
bool sameUser(const std::optional<backend::User> &a, const std::optional<backend::User> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->id == b->id && a->email == b->email && a->userMetadata == b->userMetadata && a->raw == b->raw;
}

} // namespace

AuthState AuthState::loggedOut()
{
    AuthState state;
    state.isLoading = false;
    return state;
}

AuthState AuthState::copyWith(const AuthStateChanges &changes) const
{
    const auto text = [](const std::optional<QString> &given, const QString &current) {
        // An empty given text counts as not given, so copyWith can never clear a text field: given
        // "" with a current "b1", the copy keeps "b1".
        return given && !given->isEmpty() ? *given : current;
    };
    AuthState next;
    // A given user replaces the current one, but a copy can never go back to no user, since an
    // absent change keeps the current value.
    next.currentUser = changes.currentUser ? changes.currentUser : currentUser;
    next.localUserId = text(changes.localUserId, localUserId);
    next.localUserEmail = text(changes.localUserEmail, localUserEmail);
    next.businessId = text(changes.businessId, businessId);
    next.branchId = text(changes.branchId, branchId);
    next.role = text(changes.role, role);
    next.isLoading = changes.isLoading.value_or(isLoading);
    next.error = changes.error.value_or(QString());
    next.isOfflineSession = changes.isOfflineSession.value_or(isOfflineSession);
    next.requiresOfflineLogin = changes.requiresOfflineLogin.value_or(requiresOfflineLogin);
    return next;
}

bool AuthState::operator==(const AuthState &other) const
{
    // The user is compared through sameUser, field by field; every other field is compared
    // directly.
    return sameUser(currentUser, other.currentUser) && localUserId == other.localUserId
        && localUserEmail == other.localUserEmail && businessId == other.businessId && branchId == other.branchId
        && role == other.role && isLoading == other.isLoading && error == other.error
        && isOfflineSession == other.isOfflineSession && requiresOfflineLogin == other.requiresOfflineLogin;
}

} // namespace qv
