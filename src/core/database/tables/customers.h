#pragma once

#include "core/database/record.h"

namespace qv::db {

// The shop's customers. Nothing is unique but the id: finding an existing
// customer before inserting one is the order intake's job.
#define QV_CUSTOMERS_COLUMNS(X)                                                  \
    X(id, "id", Text, NotNull, uuid(), "")                                       \
    X(businessId, "business_id", Text, NotNull, none(), "")                      \
    X(name, "name", Text, NotNull, none(), "")                                   \
    X(phone, "phone", Text, Null, none(), "")                                    \
    X(address, "address", Text, Null, none(), "")                                \
    X(notes, "notes", Text, Null, none(), "")                                    \
    X(createdAt, "created_at", DateTime, NotNull, now(), "")                     \
    X(updatedAt, "updated_at", DateTime, NotNull, now(), "")                     \
    X(lastOrderDate, "last_order_date", DateTime, Null, none(), "")              \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "") \
    X(isDeleted, "is_deleted", Boolean, NotNull, literal(false), "")

struct Customer;

struct CustomersCompanion {
    QV_COMPANION_MEMBERS(CustomersCompanion, Customer, QV_CUSTOMERS_COLUMNS, true)

    // The insert form: the columns required at insert as plain values.
    static CustomersCompanion insert(QString businessId, QString name)
    {
        CustomersCompanion c;
        c.businessId = std::move(businessId);
        c.name = std::move(name);
        return c;
    }
};

struct Customer {
    QV_ROW_MEMBERS(Customer, CustomersCompanion, QV_CUSTOMERS_COLUMNS)
};

QV_DECLARE_TABLE(CustomersTable, Customer, QV_CUSTOMERS_COLUMNS)

// A customer's name trimmed of ASCII white space and lower-cased from A to
// Z, as the name index holds it: for a name of ASCII characters, the key
// that QString's trimmed() and case-insensitive compare agree on.
QString customerNameKey();
// True for a name with a character beyond ASCII (or a NUL), whose case and
// white space only QString can fold; the condition of its partial index.
QString customerNameBeyondAscii();

} // namespace qv::db
