// The report CSV: field quoting and neutralised formulas, the rows an
// export takes, and the file it leaves in the data folder.
#include "reports_fixture.h"

#include "core/utils/data_paths.h"
#include "providers/report_export.h"

#include <QDir>
#include <QFile>

using namespace qv;
using namespace qv::test;

namespace {

// The header row with every field quoted; an export with no rows is exactly this text, with no
// line feed after it.
const QString kHeader = QStringLiteral(R"("Type","Number/ID","Customer/Desc","Status","Amount","Date")");

// Uses EXPECT rather than ASSERT, so a file that cannot be opened records a failure and yields
// empty text instead of ending the test.
QString readFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

class ReportCsvTest : public ReportsTest {
protected:
    // Writes the export for period, checks that the file sits directly in the data folder and
    // returns its contents.
    QString exported(const ReportPeriod &period)
    {
        const QString path = await(writeReportCsv(*container, period));
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(qv::dataDir()).absolutePath());
        return readFile(path);
    }
};

} // namespace

// Every field is wrapped in double quotes with inner quotes doubled, so commas and line breaks
// stay inside it. Text whose first character is =, +, -, @, tab or CR gets an apostrophe after the
// opening quote. A minus later in the text, as in the peso amount, does not, and an empty string
// becomes two quotes.
TEST(ReportCsvText, FieldsAreQuotedAndNeverRunAsFormulas)
{
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Plain"), QStringLiteral(R"("Plain")")},
        {QStringLiteral(R"(Say "hi")"), QStringLiteral(R"("Say ""hi""")")},
        {QStringLiteral("Soap, bleach\nand more"), QStringLiteral("\"Soap, bleach\nand more\"")},
        {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral(R"x("'=HYPERLINK(""x"")")x")},
        {QStringLiteral("+1"), QStringLiteral(R"("'+1")")},
        {QStringLiteral("-2"), QStringLiteral(R"("'-2")")},
        {QStringLiteral("@SUM"), QStringLiteral(R"("'@SUM")")},
        {QStringLiteral("\tTab"), QStringLiteral("\"'\tTab\"")},
        {QStringLiteral("\rCR"), QStringLiteral("\"'\rCR\"")},
        {QStringLiteral("₱-1.00"), QStringLiteral(R"("₱-1.00")")},
        {QString(), QStringLiteral(R"("")")},
    };
    for (const auto &[text, field] : cases)
        EXPECT_EQ(csvField(text), field) << text.toStdString();
}

// The header ends without a line feed and each row adds one, so a file with n rows holds exactly n
// line feeds, which the file-name test counts.
TEST(ReportCsvText, TheHeaderAloneHasNoLineFeed)
{
    EXPECT_EQ(reportCsvText({}), kHeader);
}

// Amounts are in centavos: 123456 shows as ₱1,234.56, 150 as ₱1.50 and 61050 as ₱610.50. A
// customer id missing from customerNames prints Unknown, and a name starting with = gets the
// apostrophe. Expenses without a description print No Description. A shift with no clock-out is
// Active at ₱0.00, while a closed one shows its counted cash.
TEST(ReportCsvText, OneLinePerOrderExpenseAndShift)
{
    ReportCsvRows rows;
    db::Order order;
    order.orderNumber = QStringLiteral("QV-0001");
    order.customerId = QStringLiteral("c1");
    order.status = QStringLiteral("received");
    order.totalAmount = 123456;
    order.createdAt = on(3, 5, 15, 5);
    rows.orders.push_back(order);
    order.orderNumber = QStringLiteral("QV-0002");
    order.customerId = QStringLiteral("gone");
    rows.orders.push_back(order);
    db::Expense expense;
    expense.id = QStringLiteral("e1");
    expense.amount = 150;
    expense.expenseDate = on(3, 6, 9, 0);
    rows.expenses.push_back(expense);
    expense.id = QStringLiteral("e2");
    expense.description = QString();
    rows.expenses.push_back(expense);
    db::Shift open;
    open.id = QStringLiteral("s1");
    open.openingCash = 50000;
    open.clockIn = on(3, 7, 8, 0);
    rows.shifts.push_back(open);
    db::Shift closed = open;
    closed.id = QStringLiteral("s2");
    closed.clockOut = on(3, 7, 17, 0);
    closed.actualCash = 61050;
    rows.shifts.push_back(closed);
    rows.customerNames.insert(QStringLiteral("c1"), QStringLiteral("=cmd|' /C calc'!A0"));

    // Splitting on line feeds works here only because no field holds one.
    const QStringList lines = reportCsvText(rows).split(QLatin1Char('\n'));
    const QStringList expected{
        kHeader,
        QStringLiteral(R"("Order","QV-0001","'=cmd|' /C calc'!A0","received","₱1,234.56","Mar 05, 2026 • 03:05 PM")"),
        QStringLiteral(R"("Order","QV-0002","Unknown","received","₱1,234.56","Mar 05, 2026 • 03:05 PM")"),
        QStringLiteral(R"("Expense","EXP-e1","No Description","Valid","₱1.50","Mar 06, 2026 • 09:00 AM")"),
        QStringLiteral(R"("Expense","EXP-e2","No Description","Valid","₱1.50","Mar 06, 2026 • 09:00 AM")"),
        QStringLiteral(R"("Shift","SHIFT-s1","Opening: ₱500.00","Active","₱0.00","Mar 07, 2026 • 08:00 AM")"),
        QStringLiteral(R"("Shift","SHIFT-s2","Opening: ₱500.00","Closed","₱610.50","Mar 07, 2026 • 08:00 AM")"),
    };
    EXPECT_EQ(lines, expected);
}

// For branch 0 in March only a1 remains: a2 is cancelled, a3 deleted and b1 on branch 1, while a4,
// at midnight on 1 April, falls on the excluded end. Only the first expense passes, the others
// being voided, deleted or on branch 1. Only the first shift passes, since the other belongs to
// another business. Orders come first, then expenses, then shifts.
TEST_F(ReportCsvTest, AnExportTakesTheBranchsLiveSalesValidExpensesAndEveryShift)
{
    useBranch(0);
    const QString kept = addCustomer(QStringLiteral("Ana Reyes"), {}, true); // deleted from the book, still named
    sale({.id = "a1", .total = 10000, .at = on(3, 5), .customerId = kept});
    sale({.id = "a2", .status = status(OrderStatus::cancelled), .total = 5000, .at = on(3, 6)});
    sale({.id = "a3", .total = 5000, .at = on(3, 6), .deleted = true});
    sale({.id = "b1", .branch = 1, .total = 5000, .at = on(3, 6)});
    sale({.id = "a4", .total = 5000, .at = on(4, 1, 0)});
    const QString expense = spend({.amount = 2500, .at = on(3, 7), .description = QStringLiteral("Fabric \"Plus\"")});
    spend({.amount = 900, .at = on(3, 7), .voided = true});
    spend({.amount = 900, .at = on(3, 7), .deleted = true});
    spend({.branch = 1, .amount = 900, .at = on(3, 7)});
    const QString openShift = shift(on(3, 8, 8), 10000);
    shift(on(3, 8, 9), 500, 700, QStringLiteral("another-business"));

    EXPECT_EQ(exported(monthOf(3)).split(QLatin1Char('\n')),
              (QStringList{
                  kHeader,
                  QStringLiteral(R"("Order","QV-A1","Ana Reyes","received","₱100.00","Mar 05, 2026 • 10:00 AM")"),
                  QStringLiteral(R"("Expense","EXP-%1","Fabric ""Plus""","Valid","₱25.00","Mar 07, 2026 • 10:00 AM")")
                      .arg(expense),
                  QStringLiteral(R"("Shift","SHIFT-%1","Opening: ₱100.00","Active","₱0.00","Mar 08, 2026 • 08:00 AM")")
                      .arg(openShift),
              }));
}

TEST_F(ReportCsvTest, TheFileIsNamedByTheStartAndReplacesAnEarlierExport)
{
    // Bounds of 2000 to 2100, the same as the detailed tab's period; the file is named from the
    // start date as yyyyMMdd.
    const ReportPeriod detailed{QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0))};
    const QString first = await(writeReportCsv(*container, detailed));
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Quorvane_Report_20000101.csv"));
    // No sale has been written yet, so the first file is the header alone.
    EXPECT_EQ(readFile(first), kHeader);

    useBranch(0);
    sale({.id = "a1", .total = 10000, .at = on(3, 5)});
    const QString second = await(writeReportCsv(*container, detailed));
    // A second export of the same period writes to the same path, and its single line feed is the
    // one row after the header.
    EXPECT_EQ(second, first);
    EXPECT_EQ(readFile(second).count(QLatin1Char('\n')), 1);
    // Written beside and renamed over: nothing else is left in the folder.
    EXPECT_EQ(QDir(qv::dataDir()).entryList({QStringLiteral("Quorvane_Report_*")}, QDir::Files),
              QStringList{QStringLiteral("Quorvane_Report_20000101.csv")});
}

TEST_F(ReportCsvTest, AnExportWrittenInPagesIsTheSameFile)
{
    useBranch(0);
    const QString named = addCustomer(QStringLiteral("Ana \"Ate\" Reyes"));
    // Written latest first: the file keeps the order they were written in,
    // not their dates'.
    for (int i = 0; i < 5; ++i)
        sale({.id = QStringLiteral("a%1").arg(i), .total = 1000 * (i + 1), .at = on(3, 20 - i), .customerId = named});
    for (int i = 0; i < 3; ++i) {
        // The descriptions hold a comma and a line break, so files are compared as whole text
        // rather than line by line.
        spend({.amount = 100 + i, .at = on(3, 7, 9 + i), .description = QStringLiteral("Soap, line %1\nmore").arg(i)});
        shift(on(3, 8, 8 + i), 10000 + i);
    }
    const QString whole = exported(monthOf(3));
    EXPECT_EQ(whole.count(QStringLiteral("\"Order\"")), 5);
    qsizetype at = 0;
    // Each order number must appear after the previous one, so a0 to a4 stay in the order they
    // were written.
    for (int i = 0; i < 5; ++i) {
        const qsizetype next = whole.indexOf(QStringLiteral("\"QV-A%1\"").arg(i));
        EXPECT_GT(next, at) << "order a" << i << " in the order written";
        at = next;
    }
    // Pages of one and two rows: every kind spans several, one ends on a
    // page's last row.
    for (const int pageRows : {1, 2, 3}) {
        SCOPED_TRACE(pageRows);
        // The third argument sets the rows per page; each paged export must equal, byte for byte,
        // the export written without one.
        EXPECT_EQ(readFile(await(writeReportCsv(*container, monthOf(3), pageRows))), whole);
    }
}
