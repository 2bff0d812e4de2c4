#include "providers/auth_provider.h"

#include "core/backend/supabase_client.h"
#include "core/sync/supabase_service.h"
#include "providers/signin_form_provider.h"

#include <QPointer>

namespace qv {

namespace {

using json = nlohmann::ordered_json;

// Built outside the coroutine below (GCC 12 mishandles braced lists there).
json emailParams(const QString &email)
{
    return json{{"p_email", email.toStdString()}};
}

json businessRow(const QString &id, const QString &name, const QString &owner, const QString &email,
                 const QString &mobile)
{
    return json{{"id", id.toStdString()},
                {"name", name.toStdString()},
                {"owner_name", owner.toStdString()},
                {"email", email.toStdString()},
                {"mobile", mobile.toStdString()}};
}

AuthState withFailure(const AuthState &state, const QString &error)
{
    AuthStateChanges changes;
    changes.isLoading = false;
    changes.error = error;
    return state.copyWith(changes);
}

AuthState asLoading(const AuthState &state)
{
    AuthStateChanges changes;
    changes.isLoading = true;
    return state.copyWith(changes);
}

} // namespace

QCoro::Task<> AuthNotifier::registerBusiness(QString businessName, QString ownerName, QString email, QString mobile,
                                             QString password)
{
    QPointer<AuthNotifier> guard(this);
    backend::SupabaseClient &client = _service->client();

    // The address must be new to the backend; a failure here creates nothing
    // and goes back to the caller, whose form stays open.
    try {
        // Asked of the backend's lookup: no one may read the addresses.
        const json params = emailParams(email);
        const QString lookup = QStringLiteral("registered_email");
        const json registered = co_await client.rpc(lookup, params);
        const std::string kind = registered.is_string() ? registered.get<std::string>() : std::string();
        if (kind == "account")
            throw SignInError(QStringLiteral("This email is already registered. Please log in or use a different email."));
        if (kind == "business")
            throw SignInError(
                QStringLiteral("This email is already registered to a business. Please log in or use a different email."));
    } catch (const SignInError &) {
        throw;
    } catch (...) {
        throw SignInError(cloudFailureText(std::current_exception()));
    }
    if (!guard)
        co_return;

    // Loading while the account is made, so the sign-in that the sign-up
    // announces is not resolved on its own before the business row exists.
    setState(asLoading(state()));
    std::optional<backend::User> account;
    try {
        const json metadata = json::object();
        const backend::AuthResponse created = co_await client.auth().signUp(email, password, metadata);
        if (!created.user)
            throw SignInError(QStringLiteral("Failed to create authentication account."));
        const json row = businessRow(created.user->id, businessName, ownerName, email, mobile);
        backend::TableQuery insert = client.from(QStringLiteral("businesses"));
        insert.insert(row);
        const json inserted = co_await insert.execute();
        Q_UNUSED(inserted);
        if (!client.auth().currentSession()) {
            const backend::AuthResponse signedIn = co_await client.auth().signInWithPassword(email, password);
            Q_UNUSED(signedIn);
        }
        account = client.auth().currentUser();
    } catch (...) {
        const QString reason = cloudFailureText(std::current_exception());
        if (guard)
            setState(withFailure(state(), QStringLiteral("Account creation failed: ") + reason));
        co_return;
    }
    if (!guard)
        co_return;
    if (!account) {
        endStep();
        co_return;
    }
    // Reports its own failure through the state.
    const bool ready = co_await loadUserContextManually(*account);
    Q_UNUSED(ready);
}

} // namespace qv
