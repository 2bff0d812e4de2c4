#include "providers/payment_provider.h"

#include "core/database/app_database.h"
#include "core/database/order_writes.h"
#include "providers/sync_provider.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"

namespace qv {

QString recorderIdOf(const AuthState &auth)
{
    if (auth.currentUser)
        return auth.currentUser->id;
    return auth.localUserId;
}

PaymentNotifier::PaymentNotifier(db::AppDatabase *database, SyncEngine *syncEngine, state::Ref ref, QString recorderId)
    : SyncedWriteNotifier(database)
    , _syncEngine(syncEngine)
    , _ref(std::move(ref))
    , _recorderId(std::move(recorderId))
{
}

QCoro::Task<> PaymentNotifier::recordPayment(qint64 amount, QString businessId, QString method, QString orderId,
                                             QDateTime paymentDate)
{
    // Taken whatever the order's branch: a balance owed on an order of a
    // since-deleted branch is still collected.
    auto body = [=, recorder = _recorderId](db::Transaction &tx) {
        return db::writePayment(tx, amount, businessId, method, orderId, paymentDate, recorder);
    };
    auto committed = write<void>(std::move(body));
    co_await committed;
}

const state::NotifierProvider<PaymentNotifier> paymentNotifierProvider{
    "paymentNotifierProvider",
    [](state::Ref ref) {
        const AuthState auth = ref.watch(authProvider);
        db::AppDatabase *database = ref.watch(databaseProvider);
        SyncEngine *engine = ref.watch(syncEngineProvider);
        return std::make_unique<PaymentNotifier>(database, engine, ref, recorderIdOf(auth));
    },
    state::Lifetime::KeepAlive};

} // namespace qv
