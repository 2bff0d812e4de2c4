/*
 * Declares the shifts table, its companion with an insert form, and its row record, all from one
 * column list. A new shift stores only its business, user and clock-in time. Its clock_out,
 * actual_cash and notes stay null, and its cash and duration figures start at 0.
 */
#pragma once

#include "core/database/record.h"

namespace qv::db {

// Work shifts; a shift is open exactly while clock_out is null. Local only:
// never queued for the cloud.
#define QV_SHIFTS_COLUMNS(X)                                                      \
    X(id, "id", Text, NotNull, uuid(), "")                                        \
    X(businessId, "business_id", Text, NotNull, none(), "")                       \
    X(userId, "user_id", Text, NotNull, none(), "REFERENCES users (id)")          \
    X(clockIn, "clock_in", DateTime, NotNull, none(), "")                         \
    X(clockOut, "clock_out", DateTime, Null, none(), "")                          \
    X(durationSeconds, "duration_seconds", Integer, NotNull, literal(0), "")      \
    X(openingCash, "opening_cash", Integer, NotNull, literal(0), "")              \
    X(expectedCash, "expected_cash", Integer, NotNull, literal(0), "")            \
    X(actualCash, "actual_cash", Integer, Null, none(), "")                       \
    X(notes, "notes", Text, Null, none(), "")                                     \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "")

struct Shift;

struct ShiftsCompanion {
    QV_COMPANION_MEMBERS(ShiftsCompanion, Shift, QV_SHIFTS_COLUMNS, true)

    static ShiftsCompanion insert(QString businessId, QString userId, QDateTime clockIn)
    {
        // Sets exactly the three NOT NULL columns that have no default. Because clock_out is left
        // null, the inserted row is an open shift.
        ShiftsCompanion c;
        c.businessId = std::move(businessId);
        c.userId = std::move(userId);
        c.clockIn = std::move(clockIn);
        return c;
    }
};

struct Shift {
    QV_ROW_MEMBERS(Shift, ShiftsCompanion, QV_SHIFTS_COLUMNS)
};

QV_DECLARE_TABLE(ShiftsTable, Shift, QV_SHIFTS_COLUMNS)

} // namespace qv::db
