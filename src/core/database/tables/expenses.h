/*
 * Declares the expense book from its column list, along with an insert form, a row type and a
 * table type. Amounts are integers. The payment method defaults to the name of
 * PaymentMethod::cash, and the recording user is a reference to users. Voiding sets a flag and a
 * reason, while is_deleted is the separate soft delete used by sync.
 */
#pragma once

#include "core/database/record.h"

namespace qv::db {

// The expense book; voided with a reason, deleted softly.
#define QV_EXPENSES_COLUMNS(X)                                                      \
    X(id, "id", Text, NotNull, uuid(), "")                                          \
    X(businessId, "business_id", Text, NotNull, none(), "")                         \
    X(branchId, "branch_id", Text, Null, none(), "")                                \
    X(amount, "amount", Integer, NotNull, none(), "")                               \
    X(category, "category", Text, NotNull, none(), "")                              \
    X(description, "description", Text, Null, none(), "")                          \
    X(expenseDate, "expense_date", DateTime, NotNull, now(), "")                    \
    X(paymentMethod, "payment_method", Text, NotNull, literal(enumName(PaymentMethod::cash)), "") \
    X(recordedBy, "recorded_by", Text, NotNull, none(), "REFERENCES users (id)")    \
    X(receiptPhotoPath, "receipt_photo_path", Text, Null, none(), "")               \
    X(isVoided, "is_voided", Boolean, NotNull, literal(false), "")                  \
    X(voidReason, "void_reason", Text, Null, none(), "")                            \
    X(syncStatus, "sync_status", Text, NotNull, literal(codes::syncStatus::pending), "") \
    X(isDeleted, "is_deleted", Boolean, NotNull, literal(false), "")

// Declared ahead so that the companion, defined first, can name the row type.
struct Expense;

struct ExpensesCompanion {
    QV_COMPANION_MEMBERS(ExpensesCompanion, Expense, QV_EXPENSES_COLUMNS, true)

    static ExpensesCompanion insert(QString businessId, qint64 amount, QString category, QString recordedBy)
    {
        // Only business, amount, category and recorder are both non-null and without a default.
        // Branch, description, receipt photo and void reason may stay null. The date, payment
        // method, flags and sync status fall back to their defaults.
        ExpensesCompanion c;
        c.businessId = std::move(businessId);
        c.amount = amount;
        c.category = std::move(category);
        c.recordedBy = std::move(recordedBy);
        return c;
    }
};

struct Expense {
    QV_ROW_MEMBERS(Expense, ExpensesCompanion, QV_EXPENSES_COLUMNS)
};

QV_DECLARE_TABLE(ExpensesTable, Expense, QV_EXPENSES_COLUMNS)

} // namespace qv::db
