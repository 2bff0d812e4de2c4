#pragma once

#include "core/customers/customer_rules.h"
#include "core/database/tables/customers.h"
#include "core/database/tables/orders.h"
#include "core/state/container.h"
#include "providers/synced_write_notifier.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>
#include <variant>
#include <vector>

namespace qv {

// The signed-in business's customers that are not deleted, newest first.
// Disposed when nothing watches it; re-read whenever customers are written.
extern const state::FutureProvider<std::vector<db::Customer>> customerListProvider;

// The signed-in business's customers among `ids` that are not deleted, in
// no set order: what a list of orders needs to name their customers, without
// reading every customer. Pass the ids sorted and once each (customerIdsOf),
// so one list of orders is one key. Re-read whenever customers are written;
// dropped when nothing watches it.
extern const state::FutureProviderFamily<std::vector<db::Customer>, QStringList> customersOfProvider;
// The customer ids of `orders`, sorted, each once: a key of customersOfProvider.
QStringList customerIdsOf(const std::vector<db::Order> &orders);

// One customer by id; none when missing or soft-deleted. Follows every write
// to customers; dropped when nothing watches it.
extern const state::FutureProviderFamily<std::optional<db::Customer>, QString> customerByIdProvider;

// A customer's orders of every branch that are neither completed, cancelled
// nor deleted, newest first. Follows every write to orders.
extern const state::FutureProviderFamily<std::vector<db::Order>, QString> customerOpenOrdersProvider;

// Every order of a customer in the signed-in business: all branches and
// statuses, cancelled ones included, deleted ones left out; newest first.
// Follows every write to orders, so a repeated order shows at once.
extern const state::FutureProviderFamily<std::vector<db::Order>, QString> customerOrdersProvider;

// What each customer owes in the active branch: the sum of the balances of
// the business's orders there that are neither deleted nor cancelled and
// owe at least a centavo, by customer id. Empty with no active branch.
// Follows every write to orders.
extern const state::FutureProvider<QHash<QString, qint64>> customerUnpaidProvider;

namespace db {
class AppDatabase;
class Transaction;
} // namespace db

// Adds, edits and soft-deletes customers; each write and its queue item
// commit together. Its state: idle or done (data), writing (loading) or the
// last write's failure (error). Operations throw their failure after
// putting it in the state; the screen shows it.
class CustomerNotifier : public SyncedWriteNotifier {
public:
    explicit CustomerNotifier(db::AppDatabase *database);

    // A new customer of the business, queued as "CREATE"; gives the row.
    QCoro::Task<db::Customer> addCustomer(QString businessId, QString name, QString phone, QString address);
    // Writes the name, phone and address (none stores NULL) and queues what
    // changed ("UPDATE"); given what the form opened with, only the fields
    // that differ from it.
    QCoro::Task<> updateCustomer(QString id, QString name, std::optional<QString> phone,
                                 std::optional<QString> address,
                                 std::optional<CustomerValues> opened = std::nullopt);
    // Marks the customer deleted and queues it ("DELETE"); its orders stay.
    QCoro::Task<> deleteCustomer(QString id);

private:
};

extern const state::NotifierProvider<CustomerNotifier> customerNotifierProvider;

} // namespace qv
