#pragma once

#include "core/backend/supabase_client.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace qv {

// A failure of an account operation that carries only its message, shown to
// the user as it is ("Business ID not found.").
class AccountError : public std::runtime_error {
public:
    explicit AccountError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// What a business membership says about an account; texts empty when unset.
struct Membership {
    QString businessId;
    QString role;
    QString branchId;
};

// The backend account operations of cloud mode, and the way the rest of the
// program reaches the backend client.
class SupabaseService {
public:
    explicit SupabaseService(backend::SupabaseClient &client);

    backend::SupabaseClient &client() const { return _client; }

    // Owner sign-in with e-mail and password: the auth service's answer, its
    // failures unchanged.
    QCoro::Task<backend::AuthResponse> loginBusinessAccount(QString email, QString password);

    // Employee sign-in into the business with this short business ID. After
    // the password sign-in it checks that the business exists and that the
    // account is one of its members; otherwise it signs out again and fails
    // with "Business ID not found." or "You are not authorized to access this
    // business.". A failure of the checks themselves also signs out, so no
    // unchecked session stays behind. An answer without a user is returned as
    // it came.
    QCoro::Task<backend::AuthResponse> loginEmployeeAccount(QString businessCode, QString email, QString password);

    // Creates the employee's account and makes it a "staff" member of the
    // business; an e-mail address that already has an account is linked
    // instead. The owner stays signed in throughout: the new account's
    // session is never adopted, and the membership is written with the
    // owner's rights (the backend lets only the owner add members).
    // `ownerEmail` must be the signed-in account's address ("Owner context
    // missing. Please log in again." otherwise); `ownerPassword` is not
    // needed, as the owner is never signed out. Fails with
    // "Failed to create employee account." when the sign-up gives no user,
    // "Failed to link employee to business: ..." when the membership is
    // refused, or the backend's own failure.
    QCoro::Task<> createEmployeeFromOwner(QString businessId, QString employeeEmail, QString fullName,
                                          QString employeePassword, QString ownerEmail, QString ownerPassword);

    // ---- memberships ----

    // Assigns the branch to the membership in this business of the account
    // with this e-mail address (its other memberships stay as they are).
    // Fails with "The employee was created, but the branch could not be
    // assigned." when the account or the membership is not found.
    QCoro::Task<> assignMemberBranch(QString businessId, QString email, QString branchId);

    // Signs out, ignoring the server's answer: the session has ended here
    // whatever it said.
    QCoro::Task<> signOutQuietly();

private:
    backend::SupabaseClient &_client;
};

} // namespace qv
