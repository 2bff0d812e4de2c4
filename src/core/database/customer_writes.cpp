/*
 * Customer-book writes on an open Transaction: a create, an update limited to the fields the form
 * changed, and a soft delete. A signed-out business or a missing row throws CustomerError, and the
 * soft delete reads the row before it writes anything.
 */
#include "core/database/customer_writes.h"

#include "core/database/require_row.h"
#include "core/constants/codes.h"
#include "core/utils/clock.h"

namespace qv::db {

namespace op = codes::syncOperation;

namespace {

Customer requireCustomer(Transaction &tx, const QString &id)
{
    return requireRow<Customer>(tx, id, CustomerError(QStringLiteral("Customer not found.")));
}

} // namespace

Customer writeNewCustomer(Transaction &tx, const QString &businessId, const QString &name, const QString &phone,
                          const QString &address)
{
    // Checked before any row is built, so a signed-out call writes and queues nothing.
    if (businessId.isEmpty())
        throw CustomerError(QStringLiteral("No business is signed in."));
    const QDateTime now = Clock::now();
    auto row = CustomersCompanion::insert(businessId, name.trimmed());
    row.id = Ids::uuidV4();
    // Wrapping the trimmed text in an optional stores an empty phone as the empty text rather than
    // NULL; the address is handled the same way.
    row.phone = std::optional<QString>(phone.trimmed());
    row.address = std::optional<QString>(address.trimmed());
    row.createdAt = now;
    row.updatedAt = now;
    return tx.insertSynced(row, op::create);
}

Customer writeCustomerUpdate(Transaction &tx, const QString &id, const CustomerValues &values,
                             const std::optional<CustomerValues> &opened)
{
    CustomersCompanion changes;
    if (!opened || values.name != opened->name)
        changes.name = values.name;
    if (!opened || values.phone != opened->phone)
        changes.phone = values.phone;
    if (!opened || values.address != opened->address)
        changes.address = values.address;
    // When every value equals what the form opened with, the stored row is returned as it is and
    // no time, mark or queue item is written.
    if (opened && values == *opened)
        return requireCustomer(tx, id);
    changes.updatedAt = Clock::now();
    changes.syncStatus = QString(codes::syncStatus::pending);
    std::optional<Customer> stored = tx.updateSynced(changes, id, op::update);
    if (!stored)
        throw CustomerError(QStringLiteral("Customer not found."));
    return *stored;
}

Customer writeCustomerSoftDelete(Transaction &tx, const QString &id)
{
    // Read first so a missing id throws before the update; this row is also the base of the queued
    // payload.
    const Customer before = requireCustomer(tx, id);
    CustomersCompanion changes;
    changes.syncStatus = QString(codes::syncStatus::pending);
    changes.isDeleted = true;
    tx.update(changes, Col(QStringLiteral("id")).eq(id));
    // The row as read, with only the two marks changed: its update time
    // stays what it was.
    const Customer marked = before.copyWith(changes);
    tx.queueSync(op::remove, marked.toJson(), id, Customer::shape().sqlName);
    return marked;
}

} // namespace qv::db
