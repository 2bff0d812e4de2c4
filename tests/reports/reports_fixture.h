/*
 * Helpers for report tests that write their data straight to the database: fixed dates in 2026, a
 * month's period, a lookup of a visible row in the Detailed table, and a fixture that signs in an
 * owner of two branches. Tests build sales with sale, payments with pay, expenses with spend and
 * shifts with shift. Each insert is awaited before it returns, so the rows exist before any screen
 * reads them. Branch fields are indexes into branchIds, turned into ids at insert time.
 */
#pragma once

#include "customers/customers_fixture.h"

#include "core/constants/enums.h"
#include "core/database/tables/expenses.h"
#include "core/database/tables/shifts.h"
#include "providers/branch_provider.h"
#include "providers/report_provider.h"
#include "widgets/table_row.h"

namespace qv::test {

// 2026, local time (the tests run in Asia/Manila).
inline QDateTime on(int month, int day, int hour = 10, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

inline ReportPeriod monthOf(int month)
{
    // A half-open month, from the 1st at 00:00 up to the 1st of the next month: monthOf(3) runs
    // from 1 March to 1 April.
    return {on(month, 1, 0), on(month + 1, 1, 0)};
}

// The shown order row of the Detailed table with a cell reading `text`.
inline ui::TableRowButton *detailedRowShowing(const QWidget *root, const QString &text)
{
    // Hidden rows are skipped, so only the shown table is matched; returns null when no row has a
    // cell reading text.
    for (auto *row : root->findChildren<ui::TableRowButton *>(QStringLiteral("detailedRow")))
        if (row->isVisible() && row->texts().contains(text))
            return row;
    return nullptr;
}

// A signed-in owner of two branches, no branch chosen, with orders,
// payments, expenses and shifts written straight to the database.
class ReportsTest : public CustomersTest {
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        signInWith(QStringLiteral("owner"), 2);
        seeds.business = business; // order lines carry it
    }

    // Sets branchIds[index] as the active branch through the active-branch notifier.
    void useBranch(int index) { container->notifier(activeBranchProvider)->setActiveBranch(branchIds.at(index)); }

    // branch is an index into branchIds; balance is the amount still unpaid, and paid is taken as
    // total − balance.
    struct Sale {
        QString id;
        int branch = 0;
        QString status = QStringLiteral("received");
        qint64 total = 0;
        qint64 balance = 0;
        QDateTime at;
        bool deleted = false;
        QString customerId = QStringLiteral("nobody");
    };
    QString sale(const Sale &s)
    {
        // The number and claim come from the id in upper case, so "a1" gives "QV-A1" and "CLA1".
        // Payment status follows the balance: 0 is paid, a balance equal to the total is unpaid,
        // anything else is partial. For example, total 50000 with balance 20000 records 30000 paid
        // and "partial". A zero total checks the zero balance first, so it counts as paid.
        return seeds.order({.customerId = s.customerId,
                            .id = s.id,
                            .branch = branchIds.at(s.branch),
                            .number = QStringLiteral("QV-") + s.id.toUpper(),
                            .claim = QStringLiteral("CL") + s.id.toUpper(),
                            .status = s.status,
                            .total = s.total,
                            .balance = s.balance,
                            .paid = s.total - s.balance,
                            .paymentStatus = s.balance == 0 ? QStringLiteral("paid")
                                                            : (s.balance == s.total ? QStringLiteral("unpaid")
                                                                                    : QStringLiteral("partial")),
                            .createdAt = s.at,
                            .createdBy = userId,
                            .deleted = s.deleted,
                            .business = business});
    }

    void pay(const QString &orderId, qint64 amount, const QString &method, const QDateTime &at)
    {
        auto row = db::PaymentsCompanion::insert(business, orderId, amount, userId);
        row.method = method;
        row.paymentDate = at;
        await(database().insert(row));
    }

    struct Spend {
        int branch = 0;
        qint64 amount = 0;
        QDateTime at;
        bool voided = false;
        bool deleted = false;
        // nullopt writes no description at all.
        std::optional<QString> description = QStringLiteral("Detergent");
    };
    QString spend(const Spend &s)
    {
        auto row = db::ExpensesCompanion::insert(business, s.amount, enumName(ExpenseCategory::supplies), userId);
        row.branchId = branchIds.at(s.branch);
        row.expenseDate = s.at;
        row.isVoided = s.voided;
        row.isDeleted = s.deleted;
        row.description = s.description;
        return await(database().insertReturning(row)).id;
    }

    QString shift(const QDateTime &clockIn, qint64 opening, std::optional<qint64> counted = std::nullopt,
                  const QString &ofBusiness = {})
    {
        // An empty ofBusiness means the fixture's own business.
        auto row = db::ShiftsCompanion::insert(ofBusiness.isEmpty() ? business : ofBusiness, userId, clockIn);
        row.openingCash = opening;
        // A count closes the shift eight hours after clock-in. Without one, the shift stays open,
        // with no clock-out and no actual cash.
        if (counted) {
            row.clockOut = clockIn.addSecs(8 * 3600);
            row.actualCash = *counted;
        }
        return await(database().insertReturning(row)).id;
    }

    static QString method(PaymentMethod m) { return enumName(m); }
    static QString status(OrderStatus s) { return enumName(s); }
};

} // namespace qv::test
