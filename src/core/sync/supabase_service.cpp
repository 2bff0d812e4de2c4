/*
 * Carries out SupabaseService's account operations on a borrowed SupabaseClient: password
 * sign-ins, creating an employee account on the owner's behalf, assigning a member's branch, and a
 * sign-out that swallows errors. Rows and RPC arguments are built as nlohmann JSON by small
 * helpers, and the role each of them writes is the staff enum's name. Employee sign-in is handed
 * to employeeSignIn, which calls signOutQuietly when its checks fail.
 */
#include "core/sync/supabase_service.h"

#include "core/constants/enums.h"
#include "core/sync/account_lookup.h"
#include "core/utils/error_text.h"

#include <QDebug>

namespace qv {

// Only a reference is kept, so the client must outlive this service.
SupabaseService::SupabaseService(backend::SupabaseClient &client)
    : _client(client)
{
}

namespace {

using json = nlohmann::ordered_json;

// An auth failure that says the e-mail address already has an account.
bool isAlreadyRegistered(const std::exception_ptr &failure)
{
    try {
        // The stored failure is rethrown here only so its type can be inspected.
        std::rethrow_exception(failure);
    } catch (const backend::BackendException &e) {
        if (!e.isAuthError())
            return false;
        const QString message = e.message().toLower();
        // Either a 422 status or one of the two wordings, compared in lower case, counts; a
        // non-auth backend error or any other exception never does.
        return e.status() == QLatin1String("422") || message.contains(QLatin1String("already registered"))
            || message.contains(QLatin1String("already been registered"));
    } catch (...) {
        return false;
    }
}

// A text field of a row; empty when missing or not a text.
QString textOf(const std::optional<json> &row, const char *key)
{
    if (!row || !row->is_object())
        return {};
    const auto it = row->find(key);
    if (it == row->end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

QString idOf(const std::optional<json> &row)
{
    return textOf(row, "id");
}

std::string staffRole()
{
    return enumName(UserRole::staff).toStdString();
}

json memberRow(const QString &businessId, const QString &userId)
{
    return json{{"business_id", businessId.toStdString()}, {"user_id", userId.toStdString()}, {"role", staffRole()}};
}

json linkParams(const QString &email, const QString &businessId)
{
    return json{{"p_email", email.toStdString()}, {"p_business_id", businessId.toStdString()}, {"p_role", staffRole()}};
}

json fullNameMetadata(const QString &fullName)
{
    return json{{"full_name", fullName.toStdString()}};
}

json branchValue(const QString &branchId)
{
    return json{{"branch_id", branchId.toStdString()}};
}

} // namespace

QCoro::Task<backend::AuthResponse> SupabaseService::loginBusinessAccount(QString email, QString password)
{
    const backend::AuthResponse response = co_await _client.auth().signInWithPassword(email, password);
    co_return response;
}

QCoro::Task<backend::AuthResponse> SupabaseService::loginEmployeeAccount(QString businessCode, QString email,
                                                                          QString password)
{
    auto signIn = employeeSignIn(*this, businessCode, email, password);
    const EmployeeSignIn signedIn = co_await std::move(signIn);
    // Only the auth response is passed on; the business id confirmed by employeeSignIn is dropped
    // here.
    co_return signedIn.response;
}

QCoro::Task<> SupabaseService::createEmployeeFromOwner(QString businessId, QString employeeEmail, QString fullName,
                                                       QString employeePassword, QString ownerEmail,
                                                       QString ownerPassword)
{
    // The owner is recognised by the current session's e-mail, compared without regard to case,
    // not by this password.
    Q_UNUSED(ownerPassword);
    // The owner never signs out here: the sign-up's session is not adopted
    // and every write below carries the owner's token.
    const std::optional<backend::Session> owner = _client.auth().currentSession();
    if (!owner || owner->user.email.compare(ownerEmail, Qt::CaseInsensitive) != 0)
        throw AccountError(QStringLiteral("Owner context missing. Please log in again."));

    std::exception_ptr failure;
    try {
        backend::SignUpOptions options;
        options.adoptSession = false;
        const json metadata = fullNameMetadata(fullName);
        const backend::AuthResponse created =
            co_await _client.auth().signUp(employeeEmail, employeePassword, metadata, options);
        // A sign-up answer without a user fails here, before any membership row is written.
        if (!created.user)
            throw AccountError(QStringLiteral("Failed to create employee account."));

        try {
            backend::TableQuery insert = _client.from(QStringLiteral("business_members"));
            insert.insert(memberRow(businessId, created.user->id));
            const json rows = co_await insert.execute();
            Q_UNUSED(rows);
        } catch (...) {
            const QString error = errorText(std::current_exception());
            // A line of 50 '=' characters frames the insert failure in the debug log.
            const QString rule(50, QLatin1Char('='));
            qDebug().noquote() << rule;
            qDebug().noquote() << QStringLiteral("❌❌❌ FAILED TO INSERT INTO business_members: ") + error;
            qDebug().noquote() << rule;
            // The insert failure becomes an AccountError that carries the backend's error text.
            throw AccountError(QStringLiteral("Failed to link employee to business: ") + error);
        }
    } catch (...) {
        // Kept and acted on outside the handler, since the fallback below needs co_await, which a
        // catch block cannot hold.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Only failures that isAlreadyRegistered accepts lead to linking the existing account; any
    // other is rethrown unchanged.
    if (!isAlreadyRegistered(failure))
        std::rethrow_exception(failure);

    qDebug().noquote() << QStringLiteral("Employee already registered. Linking existing account...");
    const json params = linkParams(employeeEmail, businessId);
    const QString link = QStringLiteral("link_existing_employee");
    // The RPC receives the employee's e-mail, the business id and the staff role; its answer is
    // ignored.
    const json linked = co_await _client.rpc(link, params);
    Q_UNUSED(linked);
}

QCoro::Task<> SupabaseService::assignMemberBranch(QString businessId, QString email, QString branchId)
{
    backend::TableQuery profiles = _client.from(QStringLiteral("profiles"));
    profiles.select(QStringLiteral("id")).eq(QStringLiteral("email"), email);
    const std::optional<json> profile = co_await profiles.maybeSingle();
    // An absent profile, or one without a text id, gives an empty employeeId and the error below.
    const QString employeeId = idOf(profile);
    if (employeeId.isEmpty())
        throw std::runtime_error("The employee was created, but the branch could not be assigned.");
    // This business's membership only; the account may belong to others.
    backend::TableQuery assign = _client.from(QStringLiteral("business_members"));
    assign.update(branchValue(branchId))
        .eq(QStringLiteral("business_id"), businessId)
        .eq(QStringLiteral("user_id"), employeeId)
        .select(QStringLiteral("id"));
    const json rows = co_await assign.execute();
    if (!rows.is_array() || rows.empty())
        throw std::runtime_error("The employee was created, but the branch could not be assigned.");
}

QCoro::Task<> SupabaseService::signOutQuietly()
{
    try {
        // Because nothing escapes, employeeSignIn can await this before rethrowing its own failure
        // without that failure being replaced.
        co_await _client.auth().signOut();
    } catch (...) {
        // Ended here whatever the server said.
    }
}

} // namespace qv
