/*
 * Declares the users table from the single column list QV_USERS_COLUMNS, which the companion, the
 * User row and the table declaration all expand, so each column is written once. UsersCompanion's
 * insert fills only the three columns that must be given. The id, is_active and created_at columns
 * have defaults in the list (a uuid, true, now), so insert leaves them out.
 */
#pragma once

#include "core/database/record.h"

namespace qv::db {

// The email column carries UNIQUE, so SQLite refuses a second user row with an email already
// stored. business_id, pin_code and last_login may be null.
#define QV_USERS_COLUMNS(X)                                                  \
    X(id, "id", Text, NotNull, uuid(), "")                                   \
    X(businessId, "business_id", Text, Null, none(), "")                     \
    X(fullName, "full_name", Text, NotNull, none(), "")                      \
    X(email, "email", Text, NotNull, none(), "UNIQUE")                       \
    X(role, "role", Text, NotNull, none(), "")                               \
    X(pinCode, "pin_code", Text, Null, none(), "")                           \
    X(isActive, "is_active", Boolean, NotNull, literal(true), "")            \
    X(createdAt, "created_at", DateTime, NotNull, now(), "")                 \
    X(lastLogin, "last_login", DateTime, Null, none(), "")

struct User;

struct UsersCompanion {
    QV_COMPANION_MEMBERS(UsersCompanion, User, QV_USERS_COLUMNS, true)

    // The insert form: the columns required at insert as plain values.
    static UsersCompanion insert(QString fullName, QString email, QString role)
    {
        UsersCompanion c;
        c.fullName = std::move(fullName);
        c.email = std::move(email);
        c.role = std::move(role);
        return c;
    }
};

struct User {
    QV_ROW_MEMBERS(User, UsersCompanion, QV_USERS_COLUMNS)
};

QV_DECLARE_TABLE(UsersTable, User, QV_USERS_COLUMNS)

} // namespace qv::db
