#pragma once

#include "core/state/container.h"
#include "providers/synced_write_notifier.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <variant>

namespace qv {

namespace db {
class AppDatabase;
}

struct AuthState;

// Who records a payment: the signed-in backend account, else the local
// user, else nobody ("").
QString recorderIdOf(const AuthState &auth);

// Records later payments against an order. Its state: idle or done (data),
// recording (loading) or the last recording's failure (error).
class PaymentNotifier : public SyncedWriteNotifier {
public:
    PaymentNotifier(db::AppDatabase *database, QString recorderId);

    // Records at most what remains to pay of the order's total (nothing when
    // nothing remains), brings the order's paid amount, balance and payment
    // status in step with all its payments and queues both rows, in one
    // transaction. Gives the amount recorded: less than offered when the
    // order was paid meanwhile, 0 when nothing was left. A failure goes into
    // the state and is thrown on.
    QCoro::Task<qint64> recordPayment(qint64 amount, QString businessId, QString method, QString orderId,
                                QDateTime paymentDate);

    const QString &recorderId() const { return _recorderId; }

private:
    QString _recorderId;
};

// Made anew whenever the sign-in state changes, so the recorder is always
// the person signed in now.
extern const state::NotifierProvider<PaymentNotifier> paymentNotifierProvider;

} // namespace qv
