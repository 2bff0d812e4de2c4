#pragma once

#include "core/sync/supabase_service.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace qv {

// The lookups that tell which business a signed-in account belongs to.
// An account owns the business whose id is its own account id, and the
// backend lets it into one business only; rows made before it did may name
// more.

// Whether the account owns a business: the one whose id is its account id.
// Never found by e-mail address, which a business row only repeats.
QCoro::Task<bool> ownsBusiness(backend::SupabaseClient &client, QString accountId);

// The account's memberships, in the order of their businesses' ids.
QCoro::Task<std::vector<Membership>> membershipsOf(backend::SupabaseClient &client, QString userId);

// The account's membership of this business, or none.
QCoro::Task<std::optional<Membership>> membershipIn(backend::SupabaseClient &client, QString userId,
                                                    QString businessId);

// An employee's password sign-in into the business with this short ID, with
// the business it confirmed.
struct EmployeeSignIn {
    backend::AuthResponse response;
    QString businessId;  // empty when the answer carried no user
};

// As SupabaseService::loginEmployeeAccount, which it serves: the password
// sign-in, then the checks that the business exists and that the account
// is one of its members ("Business ID not found.", "You are not authorized
// to access this business."), signing out again when they fail.
QCoro::Task<EmployeeSignIn> employeeSignIn(SupabaseService &service, QString businessCode, QString email,
                                           QString password);

} // namespace qv
