/*
 * Answers which business an account belongs to by querying the backend's businesses and
 * business_members tables and its business_id_for_code function, with rows read as nlohmann JSON.
 * Every field goes through textAt, so a missing key, a non-text value or a non-object row reads as
 * an empty string. employeeSignIn chains the password sign-in, the code lookup and the membership
 * check, and signs the session out before passing on any failure of the last two.
 */
#include "core/sync/account_lookup.h"

namespace qv {

namespace {

using json = nlohmann::ordered_json;

QString textAt(const json &row, const char *key)
{
    // Any row that is not an object reads as empty text for every key.
    if (!row.is_object())
        return {};
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

Membership membershipOf(const json &row)
{
    Membership found;
    found.businessId = textAt(row, "business_id");
    found.role = textAt(row, "role");
    found.branchId = textAt(row, "branch_id");
    return found;
}

// Every short ID is upper-case; a code typed in lower case is the same ID.
json codeParams(const QString &businessCode)
{
    // Example: " ab12 " is trimmed and upper-cased, giving {"p_code": "AB12"}.
    return json{{"p_code", businessCode.trimmed().toUpper().toStdString()}};
}

} // namespace

QCoro::Task<bool> ownsBusiness(backend::SupabaseClient &client, QString accountId)
{
    if (accountId.isEmpty())
        co_return false;
    backend::TableQuery businesses = client.from(QStringLiteral("businesses"));
    businesses.select(QStringLiteral("id")).eq(QStringLiteral("id"), accountId);
    auto read = businesses.maybeSingle();
    const std::optional<json> business = co_await std::move(read);
    // The returned id is compared with accountId again, so an answer without a matching text id
    // counts as not owning.
    co_return business && textAt(*business, "id") == accountId;
}

QCoro::Task<std::vector<Membership>> membershipsOf(backend::SupabaseClient &client, QString userId)
{
    backend::TableQuery members = client.from(QStringLiteral("business_members"));
    members.select(QStringLiteral("business_id, role, branch_id"))
        .eq(QStringLiteral("user_id"), userId)
        .order(QStringLiteral("business_id"))
        .limit(100);
    // At most 100 memberships are read; any beyond that are left out of the result.
    auto read = members.execute();
    const json rows = co_await std::move(read);
    std::vector<Membership> found;
    if (rows.is_array()) {
        for (const json &row : rows) {
            Membership member = membershipOf(row);
            // Rows without a text business_id are skipped, so the result can be shorter than the
            // rows read.
            if (!member.businessId.isEmpty())
                found.push_back(std::move(member));
        }
    }
    co_return found;
}

QCoro::Task<std::optional<Membership>> membershipIn(backend::SupabaseClient &client, QString userId,
                                                    QString businessId)
{
    backend::TableQuery members = client.from(QStringLiteral("business_members"));
    members.select(QStringLiteral("business_id, role, branch_id"))
        .eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("business_id"), businessId);
    auto read = members.maybeSingle();
    const std::optional<json> member = co_await std::move(read);
    // No matching row gives none; a row whose fields are missing still gives a Membership with
    // empty fields.
    if (!member)
        co_return std::nullopt;
    co_return membershipOf(*member);
}

QCoro::Task<EmployeeSignIn> employeeSignIn(SupabaseService &service, QString businessCode, QString email,
                                           QString password)
{
    backend::SupabaseClient &client = service.client();
    EmployeeSignIn signedIn;
    auto signIn = client.auth().signInWithPassword(email, password);
    signedIn.response = co_await std::move(signIn);
    // A response without a user is returned as is, with businessId empty and no lookup or sign-out
    // made.
    if (!signedIn.response.user)
        co_return signedIn;

    // The failure is kept and rethrown after the handler because co_await is not allowed inside a
    // catch block, and the sign-out below must be awaited.
    std::exception_ptr failure;
    try {
        // The caller is not a member yet, so the business is found through
        // the backend's lookup, which answers one id and lists nothing.
        const json code = codeParams(businessCode);
        auto lookup = client.rpc(QStringLiteral("business_id_for_code"), code);
        const json business = co_await std::move(lookup);
        // A non-text or empty answer is treated the same as an unknown code.
        const QString businessId =
            business.is_string() ? QString::fromStdString(business.get<std::string>()) : QString();
        if (businessId.isEmpty())
            throw AccountError(QStringLiteral("Business ID not found."));

        auto check = membershipIn(client, signedIn.response.user->id, businessId);
        const std::optional<Membership> member = co_await std::move(check);
        if (!member)
            throw AccountError(QStringLiteral("You are not authorized to access this business."));
        // Set only after both checks pass, so a returned result with a user always carries the
        // confirmed business id.
        signedIn.businessId = businessId;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return signedIn;

    // No session stays behind whose membership was not confirmed.
    auto signOut = service.signOutQuietly();
    co_await std::move(signOut);
    // Rethrows the original failure unchanged after the sign-out has finished.
    std::rethrow_exception(failure);
}

} // namespace qv
