#pragma once

#include "core/database/record.h"

namespace qv::db {

// The shops of a business. Other tables carry a branch id as plain text.
#define QV_BRANCHES_COLUMNS(X)                                                   \
    X(id, "id", Text, NotNull, uuid(), "")                                       \
    X(businessId, "business_id", Text, NotNull, none(), "")                      \
    X(name, "name", Text, NotNull, none(), "")                                   \
    X(address, "address", Text, Null, none(), "")                                \
    X(createdAt, "created_at", DateTime, NotNull, now(), "")                     \
    X(updatedAt, "updated_at", DateTime, NotNull, now(), "")                     \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "") \
    X(isDeleted, "is_deleted", Boolean, NotNull, literal(false), "")

struct Branch;

struct BranchesCompanion {
    QV_COMPANION_MEMBERS(BranchesCompanion, Branch, QV_BRANCHES_COLUMNS, true)

    // The insert form: the columns required at insert as plain values.
    static BranchesCompanion insert(QString businessId, QString name)
    {
        BranchesCompanion c;
        c.businessId = std::move(businessId);
        c.name = std::move(name);
        return c;
    }
};

struct Branch {
    QV_ROW_MEMBERS(Branch, BranchesCompanion, QV_BRANCHES_COLUMNS)
};

QV_DECLARE_TABLE(BranchesTable, Branch, QV_BRANCHES_COLUMNS)

} // namespace qv::db
