// The detailed report: which orders it lists by order date, by payment
// date and by method, what their cells say, and the screen over it.
#include "reports_fixture.h"

#include "core/database/app_database.h"
#include "providers/detailed_report_provider.h"
#include "screens/reports/detailed_reports_screen.h"
#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>

using namespace qv;
using namespace qv::test;
using ui::DetailedReportsScreen;
using ui::Theme;
namespace colors = ui::colors;

namespace {

// Every label's text inside `root`, one per line.
QString textsIn(const QWidget *root)
{
    QStringList texts;
    // A null root, such as a dialog that has already closed, gives an empty string; labels are
    // gathered from every depth below root, not only its direct children.
    if (root)
        for (const QLabel *label : root->findChildren<QLabel *>())
            texts << label->text();
    return texts.join(QLatin1Char('\n'));
}

// Every cell's text of a painted row of the table, one per line.
QString cellsOf(const QWidget *row)
{
    // Table rows come as one of two widget kinds, both exposing their cell texts. Any other
    // widget, or null, gives an empty string, so a missing totals row simply fails the contains
    // checks.
    if (const auto *frame = qobject_cast<const ui::TableRowFrame *>(row))
        return frame->texts().join(QLatin1Char('\n'));
    if (const auto *button = qobject_cast<const ui::TableRowButton *>(row))
        return button->texts().join(QLatin1Char('\n'));
    return {};
}

class DetailedReportTest : public ReportsTest {
protected:
    // Seeds o1, o2, o3 and o5 on branch 0 and o4 on branch 1. Amounts are in hundredths, so 41000
    // shows as ₱410.00 on the screen.
    void SetUp() override
    {
        ReportsTest::SetUp();
        const QString maria = addCustomer(QStringLiteral("Maria Santos"));
        // The third argument marks this customer deleted, which is why o2 later reads with no
        // customer name.
        const QString gone = addCustomer(QStringLiteral("Old Name"), {}, true);
        const QString cash = method(PaymentMethod::cash);
        // o1 is fully paid: its 30000 total is covered by a 10000 cash payment and a 20000 GCash
        // one two days later.
        sale({.id = "o1", .status = status(OrderStatus::completed), .total = 30000, .at = on(3, 10, 8),
              .customerId = maria});
        seeds.orderItem("o1", QStringLiteral("regularClothes"), 3.5, 4000, 14000);
        seeds.orderItem("o1", QStringLiteral("bedsheets"), 4.0, 4000, 16000);
        // Wash & Fold is per kg and Dry Clean per load. Only the per-load count shows, as x3, in
        // the row's services text, while the order dialog shows both counts.
        seeds.orderService("o1", QStringLiteral("Wash & Fold"), QStringLiteral("per_kg"), 2, 4000);
        seeds.orderService("o1", QStringLiteral("Dry Clean"), QStringLiteral("per_load"), 3, 5000);
        seeds.orderAddOn("o1", QStringLiteral("Softener"), 2, 3000);
        pay("o1", 10000, cash, on(3, 10, 9));
        pay("o1", 20000, method(PaymentMethod::gcash), on(3, 12));

        // An old order paid in March and again in April.
        sale({.id = "o2", .total = 20000, .balance = 5000, .at = on(2, 20), .customerId = gone});
        pay("o2", 5000, cash, on(3, 3));
        pay("o2", 5000, method(PaymentMethod::maya), on(4, 2));
        // This February payment lies outside March, yet it is still one of o2's payments and is
        // counted in the (+2) beside the April one.
        pay("o2", 5000, cash, on(2, 20));

        // o3 is cancelled but is still listed and totalled by order date, with its whole 7000
        // counted as balance.
        sale({.id = "o3", .status = status(OrderStatus::cancelled), .total = 7000, .balance = 7000, .at = on(3, 15),
              .customerId = maria});
        sale({.id = "o4", .branch = 1, .total = 9000, .at = on(3, 11), .customerId = maria});
        pay("o4", 9000, method(PaymentMethod::gcash), on(3, 11));
        sale({.id = "o5", .total = 4000, .balance = 4000, .at = on(3, 20), .customerId = maria});
    }

    // Every row of the table and its totals.
    struct Listed {
        // Rows from every page, in the order they were returned. The three amounts come from the
        // separate totals query, not from summing the rows.
        std::vector<DetailedReportRow> rows;
        qint64 totalAmount = 0;
        qint64 amountPaid = 0;
        qint64 balance = 0;
    };

    // The holder's first page, then every page after it, and the totals.
    Listed tableOf(const ReportPeriod &period, bool byPaymentDate, std::optional<QString> paidBy = {})
    {
        // One query serves both the row pages and the totals, so both cover exactly the same
        // orders.
        const DetailedReportQuery query{period.start, period.end, byPaymentDate, paidBy};
        const DetailedReportTable first = *settledValue(detailedReportProvider(query));
        Listed table{first.rows};
        // Follows each page's cursor until a page has none. Every later page reuses the first
        // page's request, so only the cursor moves, and an empty page reached through a cursor
        // fails the test.
        for (std::optional<db::DetailedReportCursor> next = first.next; next;) {
            DetailedReportPage page = await(detailedReportPage(*container, first.request, *next));
            EXPECT_FALSE(page.rows.empty());
            for (DetailedReportRow &row : page.rows)
                table.rows.push_back(std::move(row));
            next = page.next;
        }
        // The totals query counts the orders on its own, so equal counts show that paging neither
        // dropped nor repeated a row.
        const db::DetailedReportTotals totals = settledValue(detailedReportTotalsProvider(query));
        EXPECT_EQ(totals.count, qint64(table.rows.size()));
        table.totalAmount = totals.totalAmount;
        table.amountPaid = totals.amountPaid;
        table.balance = totals.balance;
        return table;
    }

    // Order numbers, such as QV-O1 for order o1, in listing order, which is what each case
    // compares against.
    static QStringList numbers(const Listed &table)
    {
        QStringList shown;
        for (const DetailedReportRow &row : table.rows)
            shown << row.order.orderNumber;
        return shown;
    }

    static const DetailedReportRow &rowOf(const Listed &table, const QString &number)
    {
        for (const DetailedReportRow &row : table.rows)
            if (row.order.orderNumber == number)
                return row;
        // Throws rather than return a reference to nothing, so the test stops at this lookup with
        // that message.
        throw std::runtime_error("no such row");
    }
};

} // namespace

TEST_F(DetailedReportTest, OrdersListedByDateAndMethod)
{
    struct Case {
        const char *what;
        int branch; // -1: none
        bool byPaymentDate;
        std::optional<QString> method;
        QStringList numbers;
        qint64 total, paid, balance;
    };
    const QString cash = method(PaymentMethod::cash);
    const QString gcash = method(PaymentMethod::gcash);
    const QString maya = method(PaymentMethod::maya);
    // Worked check of the first case: o5 4000 + o3 7000 + o1 30000 = 41000. Only o1 is paid,
    // giving 30000, and the 11000 balance is o3's 7000 plus o5's 4000. Adding branch 1's o4 (9000,
    // fully paid) gives the every-branch figures of 50000 and 39000.
    const std::vector<Case> cases{
        {"every status, newest first", 0, false, {}, {"QV-O5", "QV-O3", "QV-O1"}, 41000, 30000, 11000},
        {"paid by GCash after cash", 0, false, gcash, {"QV-O1"}, 30000, 30000, 0},
        {"paid in cash", 0, false, cash, {"QV-O1"}, 30000, 30000, 0},
        {"nobody paid by Maya in March", 0, false, maya, {}, 0, 0, 0},
        // The other branch's payment is read but its order is not listed.
        {"paid in March, an old order too", 0, true, {}, {"QV-O1", "QV-O2"}, 50000, 45000, 5000},
        {"paid in March, with a Maya payment of April", 0, true, maya, {"QV-O2"}, 20000, 15000, 5000},
        {"every branch", -1, false, {}, {"QV-O5", "QV-O3", "QV-O4", "QV-O1"}, 50000, 39000, 11000},
        {"every branch by payment", -1, true, {}, {"QV-O4", "QV-O1", "QV-O2"}, 59000, 54000, 5000},
    };
    // The cases run in sequence on the same seeded data, so each one sets or clears the active
    // branch itself rather than inheriting the previous case's.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.branch >= 0)
            useBranch(c.branch);
        else
            container->notifier(activeBranchProvider)->reset();
        // By payment date, branch 0 lists o1 and o2: 30000 + 20000 = 50000, and o2's 5000 balance
        // leaves 45000 paid. The Maya case keeps o2 alone, even though its Maya payment is in
        // April.
        const Listed table = tableOf(monthOf(3), c.byPaymentDate, c.method);
        EXPECT_EQ(numbers(table), c.numbers);
        EXPECT_EQ(table.totalAmount, c.total);
        EXPECT_EQ(table.amountPaid, c.paid);
        EXPECT_EQ(table.balance, c.balance);
    }
}

TEST_F(DetailedReportTest, CellsDescribeTheOrderAndAllItsPayments)
{
    // Reading by payment date puts o2, ordered in February, in the March table next to o1.
    useBranch(0);
    const Listed table = tableOf(monthOf(3), true);
    const DetailedReportRow &o1 = rowOf(table, QStringLiteral("QV-O1"));
    EXPECT_EQ(o1.customerName, QStringLiteral("Maria Santos"));
    // 7.5 kg is the sum of o1's two item weights, 3.5 and 4.0.
    EXPECT_EQ(o1.weightText(), QStringLiteral("7.5 kg"));
    EXPECT_EQ(o1.servicesText(), QStringLiteral("Wash & Fold, Dry Clean x3"));
    EXPECT_EQ(o1.addOnsText(), QStringLiteral("Softener x2"));
    EXPECT_EQ(o1.methodsText(), QStringLiteral("CASH, GCASH"));
    // The latest of o1's two payments, the GCash one of March 12, with (+1) counting the payment
    // before it.
    EXPECT_EQ(o1.latestPaymentText(), QStringLiteral("Mar 12, 2026 • 10:00 AM (+1)"));

    // A deleted customer is unknown; the payments of every date are shown.
    const DetailedReportRow &o2 = rowOf(table, QStringLiteral("QV-O2"));
    EXPECT_EQ(o2.customerName, std::nullopt);
    // Each method is listed once: o2 was paid in cash twice and by Maya once.
    EXPECT_EQ(o2.methodsText(), QStringLiteral("CASH, MAYA"));
    // The April Maya payment is the latest even though the period is March, and (+2) counts o2's
    // two cash payments.
    EXPECT_EQ(o2.latestPaymentText(), QStringLiteral("Apr 02, 2026 • 10:00 AM (+2)"));
    // An order with no items, services or add-ons shows a dash in each of those cells.
    EXPECT_EQ(o2.weightText(), QStringLiteral("-"));
    EXPECT_EQ(o2.servicesText(), QStringLiteral("-"));
    EXPECT_EQ(o2.addOnsText(), QStringLiteral("-"));

    // o5 has no payment, so it appears only by order date, and its payment cells read as a dash.
    const Listed period = tableOf(monthOf(3), false);
    const DetailedReportRow &o5 = rowOf(period, QStringLiteral("QV-O5"));
    EXPECT_EQ(o5.methodsText(), QStringLiteral("-"));
    EXPECT_EQ(o5.latestPaymentText(), QStringLiteral("-"));
}

TEST_F(DetailedReportTest, APeriodWithoutPaymentsReadsNoOrders)
{
    useBranch(0);
    // January holds no payment of any seeded order.
    const auto read = await(db::detailedReportRows(
        database(), {.businessId = business, .branchId = branchIds.front(), .start = on(1, 1, 0),
                     .end = on(2, 1, 0), .byPaymentDate = true, .method = std::nullopt}));
    EXPECT_TRUE(read.value.orders.empty());
    // Only the payments table was read, so the orders table was never queried once no payment
    // matched.
    EXPECT_EQ(read.tables, QSet<QString>{QStringLiteral("payments")});
}

TEST_F(DetailedReportTest, TheScreenFiltersAndOpensAnOrder)
{
    useBranch(0);
    // The screen loads asynchronously, so each expectation below polls with waitUntil rather than
    // checking once.
    auto *screen = host(new DetailedReportsScreen(*container, monthOf(3).start, monthOf(3).end));
    // Only rows visible within the screen count, so rows hidden after a filter change are not
    // taken for listed ones.
    const auto shownIds = [&] {
        QStringList ids;
        for (auto *row : screen->findChildren<QPushButton *>(QStringLiteral("detailedRow")))
            if (row->isVisibleTo(screen))
                ids << row->property("orderId").toString();
        return ids;
    };
    const auto totalsText = [&] {
        return cellsOf(driver().find(QStringLiteral("detailedTotals")));
    };
    ASSERT_TRUE(waitUntil([&] { return shownIds() == QStringList{"o5", "o3", "o1"}; })) << shownIds().join(',').toStdString();
    EXPECT_TRUE(totalsText().contains(QStringLiteral("TOTALS (3)")));
    EXPECT_TRUE(totalsText().contains(QStringLiteral("₱410.00")));
    auto *cancelled = detailedRowShowing(screen, QStringLiteral("QV-O3"));
    ASSERT_TRUE(cancelled);
    // o3's row takes the cancelled band rather than an odd or even one.
    EXPECT_EQ(cancelled->property("band").toString(), QStringLiteral("cancelled"));

    auto *method = screen->findChild<QComboBox *>(QStringLiteral("detailedMethod"));
    // By order date, no March order was paid by Maya, so the empty-filter message appears.
    method->setCurrentIndex(method->findData(enumName(PaymentMethod::maya)));
    ASSERT_TRUE(waitUntil([&] { return driver().findByText(QStringLiteral("No orders or payments found for this filter")); }));

    auto *viewBy = screen->findChild<QComboBox *>(QStringLiteral("detailedViewBy"));
    // Switching to payment date while Maya stays selected lists o2 alone, as in the table case
    // with an April Maya payment.
    viewBy->setCurrentIndex(viewBy->findData(QStringLiteral("payment_date")));
    ASSERT_TRUE(waitUntil([&] { return shownIds() == QStringList{"o2"}; })) << shownIds().join(',').toStdString();
    EXPECT_TRUE(totalsText().contains(QStringLiteral("TOTALS (1)")));

    // Index 0 drops the method filter, as the listing of both o1 and o2 shows.
    method->setCurrentIndex(0);
    ASSERT_TRUE(waitUntil([&] { return shownIds() == QStringList{"o1", "o2"}; }));
    auto *o1 = detailedRowShowing(screen, QStringLiteral("QV-O1"));
    ASSERT_TRUE(o1);
    click(o1);
    ASSERT_TRUE(waitUntil([&] { return driver().dialog() != nullptr; }));
    // The dialog's label texts are gathered once, and each expected fragment is checked on its own
    // so that a failure names it.
    const QString dialog = textsIn(driver().dialog());
    for (const char *text : {"Order QV-O1", "COMPLETED", "Maria Santos", "Pending", "Total Weight", "7.5 kg",
                             "Wash & Fold (x2)", "Dry Clean (x3)", "Softener (x2)", "₱30.00", "GCASH", "PAID"})
        EXPECT_TRUE(dialog.contains(QString::fromUtf8(text))) << text;
    // Payments oldest first.
    const auto dates = driver().dialog()->findChildren<QLabel *>(QStringLiteral("detailedPaymentDate"));
    ASSERT_EQ(dates.size(), 2);
    // The March 10 cash payment, seeded at 9 o'clock, comes before the March 12 GCash one.
    EXPECT_EQ(dates.at(0)->text(), QStringLiteral("Mar 10, 2026 • 09:00 AM"));
    EXPECT_TRUE(driver().click(QStringLiteral("Close")));
    EXPECT_TRUE(waitUntil([&] { return driver().dialog() == nullptr; }));
}

// A long name or list of services takes two lines, the second ended with an
// ellipsis, and a row is as tall whatever it holds; its texts are painted in
// the colours of the theme shown, and follow a change of theme.
TEST_F(DetailedReportTest, ARowClampsLongTextsAndPaintsInTheTheme)
{
    Theme::apply(false);
    // The guard puts the light theme back even when an assertion returns early.
    const auto lightAgain = qScopeGuard([] { Theme::apply(false); });
    useBranch(0);
    const QString customer = QStringLiteral("Maria Santos dela Cruz-Villanueva de los Reyes y Mendoza");
    const QString maria = addCustomer(customer);
    // l1 gets a long customer name and five services so both cells overflow two lines. l2 has
    // neither and is the short row for the height comparison.
    sale({.id = "l1", .status = status(OrderStatus::completed), .total = 5000, .at = on(6, 3), .customerId = maria});
    for (const char *name : {"Wash & Fold", "Dry Clean Premium", "Ironing", "Steam Press", "Stain Removal"})
        seeds.orderService("l1", QString::fromUtf8(name), QStringLiteral("per_load"), 1, 1000);
    sale({.id = "l2", .at = on(6, 2)});
    auto *screen = host(new DetailedReportsScreen(*container, monthOf(6).start, monthOf(6).end));
    // Waiting for l2, listed after the newer l1, makes sure both rows are built before either is
    // measured.
    ASSERT_TRUE(waitUntil([&] { return detailedRowShowing(screen, QStringLiteral("QV-L2")) != nullptr; }));
    auto *row = detailedRowShowing(screen, QStringLiteral("QV-L1"));
    ASSERT_TRUE(row);
    // The accessible name carries the whole customer name, even though the painted cell is
    // clamped.
    EXPECT_TRUE(row->accessibleName().contains(customer)) << row->accessibleName().toStdString();
    EXPECT_EQ(row->height(), detailedRowShowing(screen, QStringLiteral("QV-L2"))->height());

    struct Cell {
        const char *what;
        int index;
        int x; // where the cell starts in the row
        int width;
    };
    // The indexes follow the row's texts, and x and width are fixed pixel positions in the grabbed
    // row, so they must move if the columns change.
    const Cell name{"customer", 4, 480, 140};
    const Cell services{"services", 7, 780, 160};
    const Cell number{"order number", 2, 280, 100};
    const Cell status{"status", 9, 1100, 90};
    for (const Cell &cell : {name, services}) {
        SCOPED_TRACE(cell.what);
        const QStringList lines = row->shownLines(cell.index);
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(row->texts().at(cell.index).startsWith(lines.at(0)));
        EXPECT_TRUE(lines.at(1).endsWith(QChar(0x2026))) << lines.at(1).toStdString();
    }

    // How many pixels of a cell are painted in `color` exactly.
    const auto pixelsIn = [&](const Cell &cell, const QColor &color) {
        // The row is grabbed again on each call, so a count taken after the theme change sees the
        // repainted row. RGB32 makes every pixel opaque.
        const QImage image = row->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int found = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = cell.x; x < cell.x + cell.width; ++x)
                found += image.pixelColor(x, y) == color ? 1 : 0;
        return found;
    };
    const QColor green = QColor::fromRgba(colors::green);
    const QColor lightText = Theme::colors(false).onSurface;
    const QColor darkText = Theme::colors(true).onSurface;
    // In the light theme, the order number uses the light onSurface colour and the completed
    // status uses the fixed green.
    EXPECT_GT(pixelsIn(number, lightText), 0);
    EXPECT_GT(pixelsIn(status, green), 0);

    Theme::apply(true);
    settle();
    // No light-theme text pixel may remain in the number cell, while the status green stays the
    // same in both themes.
    EXPECT_EQ(pixelsIn(number, lightText), 0);
    EXPECT_GT(pixelsIn(number, darkText), 0);
    EXPECT_GT(pixelsIn(status, green), 0);
}

// More orders than a page, several created in the same second: each page
// starts where the one before ended, whatever the filter.
class DetailedReportPagesTest : public DetailedReportTest {
protected:
    // Twice a page plus twenty gives two full pages and a third of 20 when every order is listed.
    // The paid half is one page plus ten, so two pages.
    static constexpr int kOrders = db::kDetailedReportPageRows * 2 + 20;

    void SetUp() override
    {
        DetailedReportTest::SetUp();
        // Branch 1 otherwise holds only o4, which is in March, so the May table lists the p orders
        // alone.
        useBranch(1);
        for (int i = 0; i < kOrders; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            // Three orders a minute, so a page can end inside a minute.
            sale({.id = id, .branch = 1, .total = 1000 + i, .balance = i % 2 == 0 ? 0 : 1000 + i,
                  .at = on(5, 2, 8, i / 3)});
            // Each order gets its own weight, 1.0 + i, so a row given another order's items would
            // show the wrong weight.
            seeds.orderItem(id, QStringLiteral("regularClothes"), 1.0 + i, 4000, 4000);
            if (i % 2 == 0)
                pay(id, 1000 + i, method(PaymentMethod::gcash), on(5, 3, 9, i / 3));
        }
    }

    // The ids of orders p<from>, p<from - step>, ... down to p0 or above.
    static QStringList newestFirst(int step)
    {
        QStringList ids;
        // Counting down matches the newest-first listing, since a higher index is seeded in the
        // same or a later minute. Step 2, for example, keeps only even indexes.
        for (int i = kOrders - 1; i >= 0; --i)
            if (i % step == 0)
                ids << QStringLiteral("p%1").arg(i);
        return ids;
    }

    static QStringList idsOf(const Listed &table)
    {
        QStringList ids;
        for (const DetailedReportRow &row : table.rows)
            ids << row.order.id;
        return ids;
    }
};

TEST_F(DetailedReportPagesTest, EveryOrderOnceInListingOrderWithItsOwnLines)
{
    struct Case {
        const char *what;
        bool byPaymentDate;
        std::optional<QString> method;
        int step; // every order, or every other one (those paid)
    };
    const std::vector<Case> cases{
        {"by order date", false, {}, 1},
        {"by order date, paid by GCash", false, method(PaymentMethod::gcash), 2},
        {"by payment date", true, {}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Listed table = tableOf(monthOf(5), c.byPaymentDate, c.method);
        // The exact id sequence shows each order appears once and in order across page boundaries,
        // including pages that end inside a minute.
        EXPECT_EQ(idsOf(table), newestFirst(c.step));
        qint64 total = 0;
        qint64 balance = 0;
        for (const DetailedReportRow &row : table.rows) {
            // The index after the leading p rebuilds this order's seeded total, balance and weight
            // to check against.
            const int i = row.order.id.mid(1).toInt();
            total += 1000 + i;
            balance += i % 2 == 0 ? 0 : 1000 + i;
            EXPECT_EQ(row.weight, 1.0 + i) << row.order.id.toStdString();
            // Each paid order has its single GCash payment, and every payment belongs to the row
            // holding it.
            ASSERT_EQ(row.payments.size(), i % 2 == 0 ? 1u : 0u) << row.order.id.toStdString();
            for (const db::Payment &p : row.payments)
                EXPECT_EQ(p.orderId, row.order.id);
        }
        EXPECT_EQ(table.totalAmount, total);
        EXPECT_EQ(table.balance, balance);
        EXPECT_EQ(table.amountPaid, total - balance);
    }
}

TEST_F(DetailedReportPagesTest, TheScreenReadsPagesAsItScrollsAndEndsWithTheTotals)
{
    auto *screen = host(new DetailedReportsScreen(*container, monthOf(5).start, monthOf(5).end));
    ASSERT_TRUE(waitUntil([&] { return driver().find(QStringLiteral("detailedRow")) != nullptr; }));
    // The first page alone is read: the totals row waits for the last.
    EXPECT_EQ(driver().find(QStringLiteral("detailedTotals")), nullptr);
    auto *table = driver().find<QScrollArea>(QStringLiteral("detailedTable"));
    ASSERT_TRUE(table);
    // Each poll scrolls to the current bottom. The range grows as pages arrive, so polling repeats
    // until the last page brings the totals row, within 20 seconds.
    ASSERT_TRUE(waitUntil([&] {
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        return driver().find(QStringLiteral("detailedTotals")) != nullptr;
    }, 20000));
    QStringList ids;
    QStringList bands;
    for (auto *row : screen->findChildren<QPushButton *>(QStringLiteral("detailedRow"))) {
        ids << row->property("orderId").toString();
        bands << row->property("band").toString();
    }
    EXPECT_EQ(ids, newestFirst(1));
    // The bands alternate across the pages.
    for (int i = 0; i < bands.size(); ++i)
        EXPECT_EQ(bands.at(i), i % 2 == 1 ? QStringLiteral("odd") : QStringLiteral("even")) << i;
    // The totals row counts every order, not only the first page.
    EXPECT_TRUE(cellsOf(driver().find(QStringLiteral("detailedTotals"))).contains(QStringLiteral("TOTALS (%1)").arg(kOrders)));
}
