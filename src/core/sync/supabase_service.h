#pragma once

#include "core/backend/supabase_client.h"
#include "core/state/container.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

namespace qv {

// The hosted-backend client of the program, made once by start-up from the
// settings (project URL and anonymous key) before the root container. When
// it made the client, it restored the stored session, if any.
class Supabase {
public:
    // Makes the program's client; a second call replaces the first.
    static backend::SupabaseClient &initialize(backend::BackendConfig config);
    // The client made by initialize(), or null.
    static backend::SupabaseClient *instance();
    // Deletes the client (at the end of main, after the container).
    static void dispose();
};

// The backend client as a state holder: the one start-up made, or - when
// start-up made none (a container made on its own) - one from the settings,
// owned by the container. Lives as long as the container.
extern const state::Provider<backend::SupabaseClient *> supabaseProvider;

// A failure of an account operation that carries only its message, shown to
// the user as it is ("Business ID not found.").
class AccountError : public std::runtime_error {
public:
    explicit AccountError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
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

private:
    backend::SupabaseClient &_client;
};

// One SupabaseService over supabaseProvider's client, for the container's life.
extern const state::Provider<SupabaseService *> supabaseServiceProvider;

} // namespace qv
