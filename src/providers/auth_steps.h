#pragma once

// What the sign-in notifier's files share: the state changes its steps make,
// the texts their failures show as, and the step runner.

#include "providers/signin_form_provider.h"
#include "core/backend/backend_exception.h"
#include "core/database/app_database.h"
#include "core/sync/supabase_service.h"
#include "providers/auth_provider.h"

#include <QPointer>

#include <type_traits>

namespace qv::auth {

// The state changes of the steps, built outside the coroutines (GCC 12
// mishandles braced lists inside coroutines).
inline AuthState loading(const AuthState &state)
{
    AuthStateChanges changes;
    changes.isLoading = true;
    return state.copyWith(changes);
}

inline AuthState failed(const AuthState &state, const QString &error)
{
    AuthStateChanges changes;
    changes.isLoading = false;
    changes.error = error;
    return state.copyWith(changes);
}

inline AuthState settled(const AuthState &state)
{
    AuthStateChanges changes;
    changes.isLoading = false;
    return state.copyWith(changes);
}

// The text of a failed sign-in or account step: a sign-in failure's own
// message (rejected credentials: `rejectedText`, when one is given); our
// own refusals as they are; anything else without "Exception: ".
inline QString signInFailureText(const std::exception_ptr &failure, const QString &rejectedText)
{
    try {
        std::rethrow_exception(failure);
    } catch (const backend::BackendException &e) {
        if (e.isAuthError()) {
            if (!rejectedText.isEmpty() && e.message().toLower().contains(QLatin1String("invalid login credentials")))
                return rejectedText;
            return e.message();
        }
        using Kind = backend::BackendException::Kind;
        if (e.kind() == Kind::Network || e.kind() == Kind::Timeout || e.kind() == Kind::NotConfigured)
            return cloudFailureText(failure);
    } catch (const SignInError &e) {
        return QString::fromUtf8(e.what());
    } catch (const AccountError &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return withoutExceptionPrefix(errorText(failure));
}

inline QString strippedErrorText(const std::exception_ptr &failure)
{
    return withoutExceptionPrefix(errorText(failure));
}

} // namespace qv::auth

namespace qv {

template <typename T>
QCoro::Task<T> AuthNotifier::runStep(StepRules rules, std::function<QCoro::Task<T>()> step)
{
    QPointer<AuthNotifier> guard(this);
    setState(auth::loading(state()));
    std::exception_ptr failure;
    try {
        QCoro::Task<T> running = step();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(running);
            co_return;
        } else {
            T value = co_await std::move(running);
            co_return value;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    const QString text = rules.describe(failure);
    if (guard)
        setState(auth::failed(state(), text));
    if (rules.rethrow)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        co_return T{};
}

} // namespace qv
