#pragma once

#include "core/database/tables/customers.h"
#include "core/database/tables/expenses.h"
#include "core/database/tables/orders.h"
#include "core/database/tables/shifts.h"
#include "core/state/container.h"
#include "providers/report_provider.h"

#include <QHash>
#include <QString>
#include <QCoro/QCoroTask>

#include <vector>

namespace qv {

// What one export writes, each kind in the order the database gave it.
struct ReportCsvRows {
    std::vector<db::Order> orders;
    std::vector<db::Expense> expenses;
    std::vector<db::Shift> shifts;
    QHash<QString, QString> customerNames; // every customer row, deleted ones too
};

// One CSV field: quoted, quotes doubled, and a leading ' before =, +, -, @,
// TAB or CR so that a spreadsheet never runs the text as a formula.
QString csvField(const QString &text);

// The header and one line per order, expense and shift, joined by LF with
// none after the last line.
QString reportCsvText(const ReportCsvRows &rows);

// "Quorvane_Report_<start as yyyyMMdd>.csv".
QString reportCsvFileName(const QDateTime &start);

// Rows of each kind read, formatted and written at a time by an export.
inline constexpr int kReportCsvPageRows = 2000;

// Writes the period's CSV (orders that are not cancelled, valid expenses,
// every shift of the business) as reportCsvFileName(start) in the data
// folder, replacing an export of the same start, and gives its path.
// Reads the business and the active branch once, at the start; the rows are
// read a page at a time and formatted and written off the UI thread. Throws
// on any failure, leaving no half-written file.
QCoro::Task<QString> writeReportCsv(state::ProviderContainer &container, ReportPeriod period,
                                    int pageRows = kReportCsvPageRows);

} // namespace qv
