/*
 * Records payments against orders through a notifier that carries the id of the person recording
 * them. recorderIdOf picks that id from the sign-in state, and the provider watches the sign-in
 * state, so a change there gives a new notifier with a new recorder. recordPayment hands one write
 * body to the shared write path of SyncedWriteNotifier and returns the amount that body reports as
 * recorded.
 */
#include "providers/payment_provider.h"

#include "core/database/app_database.h"
#include "core/database/order_writes.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

namespace qv {

QString recorderIdOf(const AuthState &auth)
{
    // The signed-in account wins over the local user whenever both are present.
    if (auth.currentUser)
        return auth.currentUser->id;
    return auth.localUserId;
}

PaymentNotifier::PaymentNotifier(db::AppDatabase *database, QString recorderId)
    : SyncedWriteNotifier(database)
    , _recorderId(std::move(recorderId))
{
}

QCoro::Task<qint64> PaymentNotifier::recordPayment(qint64 amount, QString businessId, QString method,
                                                   QString orderId, QDateTime paymentDate)
{
    // Taken whatever the order's branch: a balance owed on an order of a
    // since-deleted branch is still collected.
    auto body = [=, recorder = _recorderId](db::Transaction &tx) {
        return db::writePayment(tx, amount, businessId, method, orderId, paymentDate, recorder);
    };
    auto committed = write<qint64>(std::move(body));
    const qint64 recorded = co_await committed;
    co_return recorded;
}

const state::NotifierProvider<PaymentNotifier> paymentNotifierProvider{
    "paymentNotifierProvider",
    [](state::Ref ref) {
        const AuthState auth = ref.watch(authProvider);
        db::AppDatabase *database = ref.watch(databaseProvider);
        return std::make_unique<PaymentNotifier>(database, recorderIdOf(auth));
    },
    state::Lifetime::KeepAlive};

} // namespace qv
