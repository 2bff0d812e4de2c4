#pragma once

#include "customers/customers_fixture.h"

#include "core/constants/enums.h"
#include "providers/shift_provider.h"
#include "screens/shifts/shift_screen.h"
#include "support/test_clock.h"

namespace qv::test {

using ui::ShiftScreen;

inline QDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second));
}

// A signed-in shop whose payments and shifts are written straight to the
// database, and the shift notifier of the signed-in person.
class ShiftsTest : public CustomersTest {
protected:
    ShiftNotifier &shifts() { return *container->notifier(shiftProvider); }
    ShiftState shiftState() { return container->read(shiftProvider); }

    // A payment on an order of `branch` (the first branch when empty) in
    // `businessId` (the signed-in one when empty).
    void pay(qint64 amount, const QString &method, const QDateTime &when, const QString &branch = {},
             const QString &businessId = {})
    {
        const QString shop = businessId.isEmpty() ? business : businessId;
        const QString orderId = QStringLiteral("paid-order-%1").arg(++_payments);
        seeds.order({.id = orderId,
                     .branch = branch.isEmpty() ? branchIds.front() : branch,
                     .number = QStringLiteral("QV-P%1").arg(_payments),
                     .claim = QStringLiteral("CLP%1").arg(_payments),
                     .business = shop});
        auto row = db::PaymentsCompanion::insert(shop, orderId, amount, userId);
        row.method = method;
        row.paymentDate = when;
        await(database().insert(row));
    }

    static QString cash() { return enumName(PaymentMethod::cash); }

    // A shift of the signed-in person, closed when `clockOut` is given.
    void addShift(const QDateTime &clockIn, std::optional<QDateTime> clockOut = std::nullopt)
    {
        auto row = db::ShiftsCompanion::insert(business, userId, clockIn);
        if (clockOut) {
            row.clockOut = *clockOut;
            row.durationSeconds = clockIn.secsTo(*clockOut);
        }
        await(database().insert(row));
    }

    std::vector<db::Shift> storedShifts()
    {
        return await(database().select<db::Shift>(db::SelectOptions{}));
    }

    // Opens a shift at `when` and waits until the notifier shows it.
    void startAt(const QDateTime &when, qint64 openingCash, ScopedClock &clock)
    {
        clock.set(when);
        await(shifts().startShift(openingCash));
        ASSERT_TRUE(shiftState().hasActiveShift);
    }

    shifts::Reconciliation endAt(const QDateTime &when, qint64 counted, ScopedClock &clock,
                                 const QString &notes = QStringLiteral("End of shift"))
    {
        clock.set(when);
        return await(shifts().endShift(counted, notes));
    }

private:
    int _payments = 0;
};

} // namespace qv::test
