#pragma once

#include "core/backend/supabase_client.h"
#include "core/state/container.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <memory>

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

// The backend account operations of cloud mode, and the way the rest of the
// program reaches the backend client.
class SupabaseService {
public:
    explicit SupabaseService(backend::SupabaseClient &client);

    backend::SupabaseClient &client() const { return _client; }

    // Owner sign-in with e-mail and password. Not part of the program yet:
    // throws NotAvailableError.
    QCoro::Task<backend::AuthResponse> loginBusinessAccount(QString email, QString password);
    // Employee sign-in into the business with this short business ID. Not
    // part of the program yet: throws NotAvailableError.
    QCoro::Task<backend::AuthResponse> loginEmployeeAccount(QString businessCode, QString email, QString password);
    // Creates (or links) an employee account of the business while an owner
    // is signed in. Not part of the program yet: throws NotAvailableError.
    QCoro::Task<> createEmployeeFromOwner(QString businessId, QString employeeEmail, QString fullName,
                                          QString employeePassword, QString ownerEmail, QString ownerPassword);

private:
    backend::SupabaseClient &_client;
};

// One SupabaseService over supabaseProvider's client, for the container's life.
extern const state::Provider<SupabaseService *> supabaseServiceProvider;

} // namespace qv
