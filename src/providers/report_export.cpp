/*
 * Formats report rows as CSV text and writes a period's orders, expenses and shifts as one file.
 * Each field passes through csvField and each line through csvLine, and reportCsvText adds the
 * header. writeReportCsv reads the customer names and the scope once, opens a QSaveFile behind a
 * shared CsvFile and writes the header. It then pages through orders, expenses and shifts, in that
 * order, by rowid, appending each page off the UI thread, and commits last. A throw at any step
 * leaves the save file uncommitted, so the final name is never replaced by a partial export.
 */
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
#include <QFuture>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace qv {

QString csvField(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    QString safe = text;
    // The emptiness test comes first, so front() is never taken on an empty string. Example: -5
    // becomes '-5 and leaves as "'-5".
    if (!safe.isEmpty() && formulaStarts.contains(safe.front()))
        safe.prepend(QLatin1Char('\''));
    // Quotes are doubled after the prefix is added: a"b becomes "a""b".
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
    // Cancelled and deleted orders are left out. writeReportCsv keeps only this where clause and
    // does its own paging by rowid.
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

} // namespace

QString reportCsvText(const ReportCsvRows &rows)
{
    QStringList lines;
    lines << csvLine({QStringLiteral("Type"), QStringLiteral("Number/ID"), QStringLiteral("Customer/Desc"),
                      QStringLiteral("Status"), QStringLiteral("Amount"), QStringLiteral("Date")});
    // A customer id missing from the names map gives Unknown.
    for (const db::Order &o : rows.orders)
        lines << csvLine({QStringLiteral("Order"), o.orderNumber,
                          rows.customerNames.value(o.customerId, QStringLiteral("Unknown")), o.status,
                          MoneyUtils::format(o.totalAmount), DateUtils::formatDateTime(o.createdAt)});
    // A missing or empty description gives No Description. The status column is always Valid,
    // because only expenses that are neither voided nor deleted are exported.
    for (const db::Expense &e : rows.expenses)
        lines << csvLine({QStringLiteral("Expense"), QStringLiteral("EXP-") + e.id,
                          e.description && !e.description->isEmpty() ? *e.description : QStringLiteral("No Description"), QStringLiteral("Valid"),
                          MoneyUtils::format(e.amount), DateUtils::formatDateTime(e.expenseDate)});
    // A shift with no clock-out is Active, and one with no counted cash shows 0.
    for (const db::Shift &s : rows.shifts)
        lines << csvLine({QStringLiteral("Shift"), QStringLiteral("SHIFT-") + s.id,
                          QStringLiteral("Opening: ") + MoneyUtils::format(s.openingCash),
                          s.clockOut ? QStringLiteral("Closed") : QStringLiteral("Active"),
                          MoneyUtils::format(s.actualCash.value_or(0)), DateUtils::formatDateTime(s.clockIn)});
    // No LF follows the last line, so appendPage supplies the separator before each page.
    return lines.join(QLatin1Char('\n'));
}

QString reportCsvFileName(const QDateTime &start)
{
    // Only the start's day enters the name, so two exports whose periods start on the same day
    // share one file, and the later one replaces the earlier.
    return QStringLiteral("Quorvane_Report_") + start.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv");
}

namespace {

// One page of a kind of rows, in table order, and the rowid of its last row.
template <db::RowRecord Row>
struct CsvPage {
    std::vector<Row> rows;
    qint64 last = 0;
};

// The rows of `where` after rowid `after`, `pageRows` at most. NOT INDEXED
// keeps the planner on the row numbers: a range read that sorts nothing,
// where the period's index would read the whole rest of the period and sort
// it again for every page.
template <db::RowRecord Row>
QCoro::Task<CsvPage<Row>> readCsvPage(db::AppDatabase &database, db::Expr where, qint64 after, int pageRows)
{
    auto body = [where = std::move(where), after, pageRows](db::Transaction &tx) {
        db::Statement statement;
        // This is keyset paging: it reads rows past `after` in rowid order, at most LIMIT of them.
        // The rowid comes first as csv_rowid, so the callback finds it at column 0.
        statement.sql = QStringLiteral("SELECT rowid AS csv_rowid, * FROM %1 NOT INDEXED WHERE (%2) AND rowid > ? ORDER BY rowid LIMIT ?")
                            .arg(Row::shape().quoted(), where.sql);
        statement.params = where.params;
        // These are appended after the where clause's own parameters, matching the two trailing
        // placeholders in that order.
        statement.params.emplace_back(after);
        statement.params.emplace_back(qint64(pageRows));
        CsvPage<Row> page;
        std::optional<db::RowReader<Row>> reader;
        tx.connection().forEachRow(statement, [&](const db::RowCursor &cursor) {
            // The reader is built from the first row's columns. A page with no rows builds no
            // reader and keeps last at 0.
            if (!reader)
                reader.emplace(cursor.columns());
            page.rows.push_back(reader->read(cursor));
            // Rows arrive in ascending rowid, so after the loop this holds the largest rowid of
            // the page.
            page.last = db::readInteger(cursor.value(0));
        });
        return page;
    };
    auto read = database.transaction(std::move(body));
    CsvPage<Row> page = co_await read;
    co_return page;
}

// The file being written, beside its final name until it is committed.
struct CsvFile {
    explicit CsvFile(const QString &path)
        : file(path)
    {
    }
    QSaveFile file;

    void write(const QString &text)
    {
        const QByteArray bytes = text.toUtf8();
        // A short write counts as a failure; the exception reaches the awaiting coroutine through
        // offTheUiThread.
        if (file.write(bytes) != bytes.size())
            fail();
    }
    [[noreturn]] void fail()
    {
        throw std::runtime_error(("Cannot write " + file.fileName() + ": " + file.errorString()).toStdString());
    }
};

// Runs `work` on a pool thread. The failure travels back by hand: QFuture
// only carries QExceptions.
QCoro::Task<> offTheUiThread(std::function<void()> work)
{
    QFuture<std::exception_ptr> future = QtConcurrent::run([work = std::move(work)] {
        try {
            work();
            return std::exception_ptr();
        } catch (...) {
            return std::current_exception();
        }
    });
    const std::exception_ptr failure = co_await future;
    if (failure)
        std::rethrow_exception(failure);
}

// The lines reportCsvText gives `rows`, after its header.
QString linesAfterHeader(const ReportCsvRows &rows)
{
    static const QString header = reportCsvText({});
    // The header is built once from no rows, and the +1 drops the LF after it. Example: with a
    // header of H characters, mid(H+1) starts at the first order, expense or shift line, and is
    // empty for empty rows.
    return reportCsvText(rows).mid(header.size() + 1);
}

// Formats and appends one page, each line after a line feed.
QCoro::Task<> appendPage(std::shared_ptr<CsvFile> out, ReportCsvRows page)
{
    auto written = offTheUiThread([out, page = std::move(page)] {
        // The leading LF separates this page from the header or from the previous page, so the
        // file never ends in a line feed.
        out->write(QLatin1Char('\n') + linesAfterHeader(page));
    });
    co_await written;
}

// Appends every row of `where` in table order, a page at a time; `fill`
// puts a page's rows into the lines' rows.
template <db::RowRecord Row>
QCoro::Task<> appendRows(db::AppDatabase &database, db::Expr where, int pageRows, std::shared_ptr<CsvFile> out,
                         QHash<QString, QString> names, std::vector<Row> ReportCsvRows::*kind)
{
    qint64 after = 0;
    while (true) {
        auto read = readCsvPage<Row>(database, where, after, pageRows);
        CsvPage<Row> page = co_await read;
        if (page.rows.empty())
            co_return;
        after = page.last;
        // A short page is the last one, which saves a read. Example with pageRows 2000: 4500 rows
        // are read as 2000, 2000 and 500, and the loop stops at 500. Exactly 4000 rows need a
        // third read, which comes back empty and returns above.
        const bool last = int(page.rows.size()) < pageRows;
        ReportCsvRows lines;
        lines.customerNames = names;
        lines.*kind = std::move(page.rows);
        auto appended = appendPage(out, std::move(lines));
        co_await appended;
        if (last)
            co_return;
    }
}

QHash<QString, QString> customerNamesOf(db::Transaction &tx)
{
    QHash<QString, QString> names;
    db::Statement statement;
    // There is no condition, so this reads every customer of every business, deleted ones
    // included, and an order of a deleted customer still shows a name.
    statement.sql = QStringLiteral("SELECT id, name FROM customers");
    tx.connection().forEachRow(statement, [&](const db::RowCursor &row) {
        names.insert(db::readText(row.value(0)), db::readText(row.value(1)));
    });
    return names;
}

} // namespace

QCoro::Task<QString> writeReportCsv(state::ProviderContainer &container, ReportPeriod period, int pageRows)
{
    db::AppDatabase *database = container.read(databaseProvider);
    const QString businessId = container.read(authProvider).businessId;
    const QString branchId = container.read(activeBranchProvider).activeBranchId;
    // A value of 0 or less becomes 1, so a full page holds at least one row and the short-page
    // test in appendRows can end the loop.
    pageRows = std::max(pageRows, 1);

    // The names are read once, in their own transaction, before any page. A customer added during
    // the export shows as Unknown.
    auto readNames = database->transaction(&customerNamesOf);
    const QHash<QString, QString> names = co_await readNames;

    const QString folder = dataDir();
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    const QString path = folder + QLatin1Char('/') + reportCsvFileName(period.start);
    // Read, formatted and written a page at a time: the window stays free
    // and a period of many thousand orders is never held whole.
    auto out = std::make_shared<CsvFile>(path);
    // Each task captures the shared CsvFile, which keeps the file alive while the work runs on a
    // pool thread.
    auto opened = offTheUiThread([out, path] {
        // The shop's takings, expenses and staff: readable by this user only,
        // and a file it replaces keeps that mode.
        makeOwnerOnlyFile(path);
        if (!out->file.open(QIODevice::WriteOnly))
            out->fail();
        out->write(reportCsvText({}));
    });
    co_await opened;
    // The scope read at the start holds for the whole export; switching branches meanwhile changes
    // nothing here.
    const db::Expr orders = *exportedOrders(database->orders(), businessId, branchId, period).where;
    auto ordersWritten = appendRows<db::Order>(*database, orders, pageRows, out, names, &ReportCsvRows::orders);
    co_await ordersWritten;
    const db::Expr expenses = *exportedExpenses(database->expenses(), businessId, branchId, period).where;
    auto expensesWritten = appendRows<db::Expense>(*database, expenses, pageRows, out, names, &ReportCsvRows::expenses);
    co_await expensesWritten;
    const db::Expr shifts = *exportedShifts(database->shifts(), businessId, period).where;
    auto shiftsWritten = appendRows<db::Shift>(*database, shifts, pageRows, out, names, &ReportCsvRows::shifts);
    co_await shiftsWritten;
    auto committed = offTheUiThread([out, path] {
        // The commit puts the file at its final name, and the mode is then set to owner read and
        // write.
        if (!out->file.commit())
            out->fail();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    co_await committed;
    co_return path;
}

} // namespace qv
