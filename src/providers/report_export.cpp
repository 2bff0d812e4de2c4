#include "providers/report_export.h"

#include "core/constants/enums.h"
#include "core/database/app_database.h"
#include "core/database/query_helpers.h"
#include "core/utils/data_paths.h"
#include "core/utils/date_utils.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace qv {

QString csvField(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    QString safe = text;
    if (!safe.isEmpty() && formulaStarts.contains(safe.front()))
        safe.prepend(QLatin1Char('\''));
    safe.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + safe + QLatin1Char('"');
}

namespace {

QString csvLine(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields)
        quoted << csvField(field);
    return quoted.join(QLatin1Char(','));
}

db::SelectOptions exportedOrders(const db::OrdersTable &t, const QString &businessId, const QString &branchId,
                                 const ReportPeriod &period)
{
    db::Expr where = t.businessId.eq(businessId) && t.createdAt.ge(period.start) && t.createdAt.lt(period.end)
                     && t.status.ne(enumName(OrderStatus::cancelled)) && t.isDeleted.eq(false);
    if (!branchId.isEmpty())
        where = std::move(where) && t.branchId.eq(branchId);
    return db::detail::inTableOrder(std::move(where));
}

db::SelectOptions exportedExpenses(const db::ExpensesTable &t, const QString &businessId, const QString &branchId,
                                   const ReportPeriod &period)
{
    db::Expr where = t.businessId.eq(businessId) && t.expenseDate.ge(period.start) && t.expenseDate.lt(period.end)
                     && t.isVoided.eq(false) && t.isDeleted.eq(false);
    if (!branchId.isEmpty())
        where = std::move(where) && t.branchId.eq(branchId);
    return db::detail::inTableOrder(std::move(where));
}

// Shifts carry no branch: every shift of the business is exported.
db::SelectOptions exportedShifts(const db::ShiftsTable &t, const QString &businessId, const ReportPeriod &period)
{
    return db::detail::inTableOrder(t.businessId.eq(businessId) && t.clockIn.ge(period.start)
                                    && t.clockIn.lt(period.end));
}

void writeReplacing(const QString &path, const QString &text)
{
    // The shop's takings, expenses and staff: readable by this user only.
    // The file is replaced with one of the same mode.
    makeOwnerOnlyFile(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(("Cannot write " + path + ": " + file.errorString()).toStdString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(("Cannot write " + path + ": " + file.errorString()).toStdString());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

QString reportCsvText(const ReportCsvRows &rows)
{
    QStringList lines;
    lines << csvLine({QStringLiteral("Type"), QStringLiteral("Number/ID"), QStringLiteral("Customer/Desc"),
                      QStringLiteral("Status"), QStringLiteral("Amount"), QStringLiteral("Date")});
    for (const db::Order &o : rows.orders)
        lines << csvLine({QStringLiteral("Order"), o.orderNumber,
                          rows.customerNames.value(o.customerId, QStringLiteral("Unknown")), o.status,
                          MoneyUtils::format(o.totalAmount), DateUtils::formatDateTime(o.createdAt)});
    for (const db::Expense &e : rows.expenses)
        lines << csvLine({QStringLiteral("Expense"), QStringLiteral("EXP-") + e.id,
                          e.description && !e.description->isEmpty() ? *e.description : QStringLiteral("No Description"), QStringLiteral("Valid"),
                          MoneyUtils::format(e.amount), DateUtils::formatDateTime(e.expenseDate)});
    for (const db::Shift &s : rows.shifts)
        lines << csvLine({QStringLiteral("Shift"), QStringLiteral("SHIFT-") + s.id,
                          QStringLiteral("Opening: ") + MoneyUtils::format(s.openingCash),
                          s.clockOut ? QStringLiteral("Closed") : QStringLiteral("Active"),
                          MoneyUtils::format(s.actualCash.value_or(0)), DateUtils::formatDateTime(s.clockIn)});
    return lines.join(QLatin1Char('\n'));
}

QString reportCsvFileName(const QDateTime &start)
{
    return QStringLiteral("Quorvane_Report_") + start.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv");
}

QCoro::Task<QString> writeReportCsv(state::ProviderContainer &container, ReportPeriod period)
{
    db::AppDatabase *database = container.read(databaseProvider);
    const QString businessId = container.read(authProvider).businessId;
    const QString branchId = container.read(activeBranchProvider).activeBranchId;

    ReportCsvRows rows;
    const db::SelectOptions ordersQuery = exportedOrders(database->orders(), businessId, branchId, period);
    auto readOrders = database->select<db::Order>(ordersQuery);
    rows.orders = co_await readOrders;
    const db::SelectOptions expensesQuery = exportedExpenses(database->expenses(), businessId, branchId, period);
    auto readExpenses = database->select<db::Expense>(expensesQuery);
    rows.expenses = co_await readExpenses;
    const db::SelectOptions shiftsQuery = exportedShifts(database->shifts(), businessId, period);
    auto readShifts = database->select<db::Shift>(shiftsQuery);
    rows.shifts = co_await readShifts;
    auto readNames = database->customSelect(QStringLiteral("SELECT id, name FROM customers"));
    const db::QueryResult names = co_await readNames;
    for (const auto &row : names.rows)
        rows.customerNames.insert(db::readText(row.at(0)), db::readText(row.at(1)));

    const QString folder = dataDir();
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    const QString path = folder + QLatin1Char('/') + reportCsvFileName(period.start);
    writeReplacing(path, reportCsvText(rows));
    co_return path;
}

} // namespace qv
