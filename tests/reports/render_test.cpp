// Draws the detailed report table and its order dialog in both themes, wide
// and narrow. The pictures go to QUORVANE_SHOTS_DIR when it is set.
#include "reports_fixture.h"

#include "screens/reports/detailed_reports_screen.h"
#include "widgets/style/theme.h"

#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace qv;
using namespace qv::test;
using ui::DetailedReportsScreen;
using ui::Theme;

namespace {

// Fixture whose TearDown switches the theme back to light before the base teardown, so a dark look
// left by the loop, or by an ASSERT that fails inside it, does not carry into later tests.
class ReportsRenderTest : public ReportsTest {
protected:
    void TearDown() override
    {
        Theme::apply(false);
        ReportsTest::TearDown();
    }
};

} // namespace

TEST_F(ReportsRenderTest, DetailedTableAndOrderDialog)
{
    useBranch(0);
    const QString maria = addCustomer(QStringLiteral("Maria Santos dela Cruz-Villanueva"));
    const QString cash = method(PaymentMethod::cash);
    // Order r1 is paid in full: the cash and GCash payments below, 100000 + 23456, add up to its
    // total of 123456. Its item, three services and add-on give the order dialog several lines to
    // draw.
    sale({.id = "r1", .status = status(OrderStatus::completed), .total = 123456, .at = on(3, 10), .customerId = maria});
    seeds.orderItem("r1", QStringLiteral("regularClothes"), 7.5, 4000, 30000);
    seeds.orderService("r1", QStringLiteral("Wash & Fold"), QStringLiteral("per_kg"), 2, 4000);
    seeds.orderService("r1", QStringLiteral("Dry Clean Premium"), QStringLiteral("per_load"), 3, 5000);
    seeds.orderService("r1", QStringLiteral("Ironing"), QStringLiteral("per_item"), 1, 2000);
    seeds.orderAddOn("r1", QStringLiteral("Softener"), 2, 3000);
    pay("r1", 100000, cash, on(3, 10, 11));
    pay("r1", 23456, method(PaymentMethod::gcash), on(3, 12));
    // The customer id gone is never added, so r2 has no customer to name; it also keeps a balance
    // of 5000 after one payment of 15000 on a total of 20000.
    sale({.id = "r2", .total = 20000, .balance = 5000, .at = on(3, 11), .customerId = QStringLiteral("gone")});
    pay("r2", 15000, method(PaymentMethod::maya), on(3, 11));
    sale({.id = "r3", .status = status(OrderStatus::cancelled), .total = 7000, .balance = 7000, .at = on(3, 12),
          .customerId = maria});
    sale({.id = "r4", .status = status(OrderStatus::ready), .total = 9000, .balance = 9000, .at = on(3, 13),
          .customerId = maria});

    const auto tableShown = [this] { return driver().find(QStringLiteral("detailedTotals")) != nullptr; };
    for (const Look &look : looks({360})) {
        // 500 and 360 share a look name.
        const QString name = look.name() + (look.width == 360 ? QStringLiteral("_360") : QString());
        Theme::apply(look.dark);
        host(new DetailedReportsScreen(*container, monthOf(3).start, monthOf(3).end), look.width, 800);
        ASSERT_TRUE(waitUntil(tableShown));
        EXPECT_FALSE(render(navigator.get(), QStringLiteral("detailed_report_") + name).isNull());
        // The money and payment columns, at the far right.
        auto *table = driver().find<QScrollArea>(QStringLiteral("detailedTable"));
        ASSERT_TRUE(table);
        // Scrolling to the maximum brings the rightmost columns into view for the second picture;
        // the bar goes back to 0 before the row is looked for.
        table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
        EXPECT_FALSE(render(navigator.get(), QStringLiteral("detailed_report_right_") + name).isNull());
        table->horizontalScrollBar()->setValue(0);

        // QV-R1 is the order number shown for id r1; clicking its row opens the order dialog
        // waited for next.
        auto *row = detailedRowShowing(navigator.get(), QStringLiteral("QV-R1"));
        ASSERT_TRUE(row);
        click(row);
        ASSERT_TRUE(waitUntil([this] { return driver().dialog() != nullptr; }));
        EXPECT_FALSE(render(navigator.get(), QStringLiteral("detailed_report_dialog_") + name).isNull());
        // Closing the screen, dropping the navigator and settling leaves nothing from this look
        // behind before the next look hosts a new screen.
        navigator->popToHome();
        navigator.reset();
        settle();
    }

    // Nothing found.
    Theme::apply(false);
    // No sales are seeded in January, so the screen shows its empty state instead of a table.
    host(new DetailedReportsScreen(*container, monthOf(1).start, monthOf(1).end), 500, 800);
    ASSERT_TRUE(waitUntil([this] { return driver().find(QStringLiteral("detailedEmpty")) != nullptr; }));
    EXPECT_FALSE(render(navigator.get(), QStringLiteral("detailed_report_empty")).isNull());
}
