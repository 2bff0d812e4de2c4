/*
 * Keeps the sign-in screen's draft across rebuilds, reports whether the backend client has
 * settings, and turns a backend failure into a sentence for the user. cloudFailureText rethrows
 * the stored exception to choose a message by its kind. Anything that is not a backend exception
 * falls back to the container's error text.
 */
#include "providers/signin_form_provider.h"

#include "core/backend/backend_exception.h"
#include "core/sync/supabase_service.h"
#include "providers/auth_provider.h"

namespace qv {

// Starts empty and is kept alive, so a draft set before an attempt outlives the screen that set
// it.
const state::StateProvider<std::optional<SignInDraft>> signInDraftProvider{
    "signInDraftProvider", [](state::Ref) { return std::optional<SignInDraft>(); }, state::Lifetime::KeepAlive};

// Watches the service holder rather than reading it once, so it follows whichever client the
// service wraps.
const state::Provider<bool> cloudSignInConfiguredProvider{
    "cloudSignInConfiguredProvider",
    [](state::Ref ref) { return ref.watch(supabaseServiceProvider)->client().isConfigured(); }};

QString cloudNotSetUpText()
{
    return QStringLiteral("Cloud sign-in is not set up on this computer.");
}

QString cloudFailureText(const std::exception_ptr &failure)
{
    // Rethrowing is the only way to learn the type held by an exception_ptr.
    try {
        std::rethrow_exception(failure);
    } catch (const backend::BackendException &e) {
        switch (e.kind()) {
        case backend::BackendException::Kind::NotConfigured:
            return cloudNotSetUpText();
        case backend::BackendException::Kind::Network:
        case backend::BackendException::Kind::Timeout: {
            // Example: the message "Exception: timed out" gives "Cannot reach the server. Check
            // the internet connection. (timed out)"; an empty reason leaves only the first
            // sentence.
            const QString reason = withoutExceptionPrefix(e.message()).trimmed();
            const QString text = QStringLiteral("Cannot reach the server. Check the internet connection.");
            return reason.isEmpty() ? text : text + QStringLiteral(" (") + reason + QLatin1Char(')');
        }
        default:
            // Other kinds show their own message, or what() when the message is empty.
            return withoutExceptionPrefix(e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message());
        }
    } catch (...) {
        return withoutExceptionPrefix(state::errorText(std::current_exception()));
    }
}

} // namespace qv
