// The audit trail as the log viewer reads it: the business's lines with a
// local user, newest first, the newest 200 only; and the search, sort and
// pages the screen cuts from them.
#include "frame/frame_fixture.h"

#include "providers/activity_log_provider.h"
#include "screens/admin/activity_log_screen.h"
#include "screens/frame/nav_entries.h"
#include "support/test_clock.h"

#include <QLabel>
#include <QPushButton>

using namespace qv;
using namespace qv::test;
using ui::ActivityLogScreen;

namespace {

// Every seeded line's time counts from here, so the dates shown on screen are fixed.
const QDateTime morning(QDate(2026, 3, 4), QTime(8, 0));

// One audit line to write; only the action has to be given.
struct LogSeed {
    QString action;
    QDateTime at = morning;
    std::optional<QString> reason{};
    QString employee{}; // the signed-in user when empty
    QString business{}; // the signed-in business when empty
};

// Signs in a local owner before each test, so the seeds below default to that user and that
// business.
class ActivityLogTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        business = signInLocal(QStringLiteral("owner"));
    }

    // A seed with an empty employee or business is written under the signed-in user or business.
    void addLines(const std::vector<LogSeed> &seedsToWrite)
    {
        std::vector<db::ActivityLogsCompanion> rows;
        for (const LogSeed &s : seedsToWrite) {
            auto row = db::ActivityLogsCompanion::insert(s.business.isEmpty() ? business : s.business,
                                                         s.employee.isEmpty() ? userId : s.employee, s.action);
            row.date = s.at;
            row.reason = s.reason;
            rows.push_back(row);
        }
        // All rows go in one transaction, awaited so they are stored before the test reads them.
        await(database().transaction([rows](db::Transaction &tx) {
            for (const auto &row : rows)
                tx.insert(row);
        }));
    }

    // `count` lines "Line 1".. one minute apart, the last the newest.
    void addNumbered(int count)
    {
        std::vector<LogSeed> lines;
        // Line i is i minutes after morning, so a higher number is newer.
        for (int i = 1; i <= count; ++i)
            lines.push_back({.action = QStringLiteral("Line %1").arg(i), .at = morning.addSecs(60 * i)});
        addLines(lines);
    }

    // Listens to the provider and keeps the first value that has loaded. If none comes in time,
    // the expectation fails and an empty list is returned.
    std::vector<ActivityLogWithUser> read()
    {
        std::optional<std::vector<ActivityLogWithUser>> value;
        auto subscription = container->listen(
            activityLogProvider,
            [&](const auto &v) {
                // A value that is still loading is skipped, so a refresh in progress is not taken
                // as the result.
                if (v.hasValue() && !v.isLoading())
                    value = v.value();
            },
            true);
        EXPECT_TRUE(waitUntil([&] { return value.has_value(); }));
        return value.value_or(std::vector<ActivityLogWithUser>{});
    }

    static QStringList actions(const std::vector<ActivityLogWithUser> &lines)
    {
        QStringList out;
        for (const auto &line : lines)
            out << line.log.action;
        return out;
    }

    ActivityLogScreen *showLog(int width = 1280)
    {
        // Hosts the screen at the given width and waits for the navigator's spinner to go, so the
        // log has been read.
        auto *screen = host(new ActivityLogScreen(*container), width, 800);
        EXPECT_TRUE(waitUntil([&] { return !showsSpinner(navigator.get()); }));
        return screen;
    }

    QString business;
};

TEST_F(ActivityLogTest, TheMenusOpenThisScreen)
{
    // makeScreen builds the screen from its name alone, the way a menu entry asks for it.
    std::unique_ptr<QWidget> page(ui::makeScreen(QStringLiteral("ActivityLogScreen"), *container, ui::ScreenMode::page));
    EXPECT_TRUE(qobject_cast<ActivityLogScreen *>(page.get()));
}

// Of the four lines only two count: the one by a user absent from the users table and the one of
// another business are left out, and the rest come newest first.
TEST_F(ActivityLogTest, ReadsTheBusinessLinesOfKnownUsersNewestFirst)
{
    const QString removed = QStringLiteral("removed-user");
    const QString other = seeds.user({.fullName = QStringLiteral("Ben Reyes"), .email = QStringLiteral("ben@x.ph"),
                                      .role = QStringLiteral("cashier")});
    addLines({
        {.action = QStringLiteral("Created order QV-1"), .at = morning},
        {.action = QStringLiteral("Cancelled order QV-1"), .at = morning.addSecs(120),
         .reason = QStringLiteral("Customer changed mind"), .employee = other},
        {.action = QStringLiteral("Written by a removed user"), .at = morning.addSecs(60), .employee = removed},
        {.action = QStringLiteral("Another shop's line"), .at = morning.addSecs(30), .business = QStringLiteral("biz-x")},
    });

    const auto lines = read();
    EXPECT_EQ(actions(lines), (QStringList{"Cancelled order QV-1", "Created order QV-1"}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].employeeName, "Ben Reyes");
    EXPECT_EQ(lines[0].log.reason, "Customer changed mind");
    // A line written without an employee is shown under the signed-in user's name.
    EXPECT_EQ(lines[1].employeeName, "Ana Cruz");
}

TEST_F(ActivityLogTest, LeavingTheBusinessEmptiesTheOpenLog)
{
    addNumbered(2);
    showLog();
    EXPECT_EQ(driver().textOf(QStringLiteral("activityLogTotal")), "Total: 2 logs");
    // Off the PIN screen to the cloud sign-in: no business is signed in.
    auth().switchToCloudLogin();
    // Without a signed-in business, the open screen drops the lines it showed and falls back to
    // its empty state.
    EXPECT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("noLogsFound")); }));
}

TEST_F(ActivityLogTest, OnlyTheNewest200LinesAreRead)
{
    addNumbered(201);
    const auto lines = read();
    ASSERT_EQ(lines.size(), std::size_t(kActivityLogLimit));
    EXPECT_EQ(lines.front().log.action, "Line 201");
    EXPECT_EQ(lines.back().log.action, "Line 2");
    // Oldest first shows the oldest of those 200; the search finds nothing older.
    EXPECT_EQ(activityLogPage(lines, {}, ActivityLogSort::dateAsc, 1).lines.front().log.action, "Line 2");
    EXPECT_EQ(activityLogPage(lines, QStringLiteral("line 1"), ActivityLogSort::dateAsc, 1).matching, 110);
}

// The 250 lines of the other business are newer than all three of these. If the cap of 200 were
// taken before the business filter, they would push these three out.
TEST_F(ActivityLogTest, TheCapCountsOnlyTheBusinessLines)
{
    std::vector<LogSeed> others;
    for (int i = 0; i < 250; ++i)
        others.push_back({.action = QStringLiteral("Elsewhere"), .at = morning.addDays(1),
                          .business = QStringLiteral("biz-x")});
    addLines(others);
    addNumbered(3);
    EXPECT_EQ(actions(read()), (QStringList{"Line 3", "Line 2", "Line 1"}));
}

// Builds a line in memory for the page tests; the action doubles as the id.
ActivityLogWithUser line(const QString &action, const QString &name, int minute,
                         std::optional<QString> reason = std::nullopt)
{
    ActivityLogWithUser l;
    l.log.id = action;
    l.log.action = action;
    l.log.date = morning.addSecs(60 * minute);
    l.log.reason = std::move(reason);
    l.employeeName = name;
    return l;
}

TEST(ActivityLogPage, SearchesActionNameAndReason)
{
    const std::vector<ActivityLogWithUser> lines{
        line(QStringLiteral("Created order QV-1"), QStringLiteral("Ana Cruz"), 1),
        line(QStringLiteral("Deleted expense"), QStringLiteral("Ben Reyes"), 2, QStringLiteral("Duplicate Entry")),
        line(QStringLiteral("Updated payment"), QStringLiteral("Carla Uy"), 3, QString()),
    };
    const struct {
        const char *query;
        QStringList found;
    } cases[] = {
        {"", {"Updated payment", "Deleted expense", "Created order QV-1"}},
        {"order", {"Created order QV-1"}},
        {"ben", {"Deleted expense"}},
        {"duplicate", {"Deleted expense"}},
        {"cruz ", {}},
        {"nothing like it", {}},
    };
    // An empty query keeps every line, newest first. "ben" matches the employee name and
    // "duplicate" matches the reason, in any case. "cruz " finds nothing because its trailing
    // space is kept and no text holds "cruz " with something after it.
    for (const auto &c : cases) {
        const ActivityLogPage page = activityLogPage(lines, QString::fromLatin1(c.query), ActivityLogSort::dateDesc, 1);
        QStringList found;
        for (const auto &l : page.lines)
            found << l.log.action;
        EXPECT_EQ(found, c.found) << c.query;
        EXPECT_EQ(page.matching, c.found.size()) << c.query;
        EXPECT_EQ(page.pages, 1) << c.query;
    }
}

TEST(ActivityLogPage, SortsByDateOrByCharacterCode)
{
    const std::vector<ActivityLogWithUser> lines{
        line(QStringLiteral("apple"), {}, 2),
        line(QStringLiteral("Zebra"), {}, 1),
        line(QStringLiteral("Banana"), {}, 3),
    };
    const struct {
        ActivityLogSort sort;
        QStringList order;
    } cases[] = {
        {ActivityLogSort::dateDesc, {"Banana", "apple", "Zebra"}},
        {ActivityLogSort::dateAsc, {"Zebra", "apple", "Banana"}},
        {ActivityLogSort::actionAsc, {"Banana", "Zebra", "apple"}},
        {ActivityLogSort::actionDesc, {"apple", "Zebra", "Banana"}},
    };
    // Action order compares character codes, so upper-case letters come first: Banana, Zebra, then
    // apple.
    for (const auto &c : cases) {
        QStringList order;
        for (const auto &l : activityLogPage(lines, {}, c.sort, 1).lines)
            order << l.log.action;
        EXPECT_EQ(order, c.order) << int(c.sort);
    }
}

TEST(ActivityLogPage, FifteenLinesAPage)
{
    const struct {
        int lines;
        int asked;
        int pages;
        int page;
        int shown;
    } cases[] = {
        {0, 1, 1, 1, 0},   {1, 1, 1, 1, 1},   {15, 1, 1, 1, 15}, {16, 1, 2, 1, 15},
        {16, 2, 2, 2, 1},  {16, 9, 2, 2, 1},  {45, 3, 3, 3, 15}, {46, 4, 4, 4, 1},
    };
    for (const auto &c : cases) {
        std::vector<ActivityLogWithUser> lines;
        for (int i = 0; i < c.lines; ++i)
            lines.push_back(line(QStringLiteral("Line %1").arg(i), {}, i));
        const ActivityLogPage page = activityLogPage(lines, {}, ActivityLogSort::dateAsc, c.asked);
        EXPECT_EQ(page.pages, c.pages) << c.lines << " lines, page " << c.asked;
        EXPECT_EQ(page.page, c.page) << c.lines << " lines, page " << c.asked;
        EXPECT_EQ(int(page.lines.size()), c.shown) << c.lines << " lines, page " << c.asked;
        if (c.shown > 0) {
            EXPECT_EQ(page.lines.front().log.action, QStringLiteral("Line %1").arg((c.page - 1) * 15));
        }
    }
}

TEST_F(ActivityLogTest, SixteenLinesMakeTwoPages)
{
    addNumbered(16);
    showLog();
    ScreenDriver d = driver();
    EXPECT_EQ(d.textOf(QStringLiteral("activityLogTotal")), "Total: 16 logs");
    EXPECT_EQ(d.textOf(QStringLiteral("activityLogPages")), "1 / 2");
    EXPECT_FALSE(d.find<QPushButton>(QStringLiteral("previousPageButton"))->isEnabled());
    ASSERT_TRUE(d.click(QStringLiteral("nextPageButton")));

    d = driver();
    EXPECT_EQ(d.textOf(QStringLiteral("activityLogPages")), "2 / 2");
    // Only the visible cards are counted, as hidden ones can remain among the navigator's
    // children.
    const auto cards = navigator->findChildren<QFrame *>(QStringLiteral("activityLogCard"));
    int shown = 0;
    for (QFrame *card : cards)
        shown += card->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(d.find<QPushButton>(QStringLiteral("nextPageButton"))->isEnabled());
    EXPECT_EQ(d.textOf(QStringLiteral("logAction")), "Line 1");

    // A change of the search goes back to page 1.
    ASSERT_TRUE(d.type(QStringLiteral("activityLogSearch"), QStringLiteral("line 1")));
    d = driver();
    EXPECT_EQ(d.textOf(QStringLiteral("activityLogPages")), "1 / 1");
    EXPECT_EQ(d.textOf(QStringLiteral("activityLogTotal")), "Total: 8 logs");
    EXPECT_FALSE(d.find<QPushButton>(QStringLiteral("nextPageButton"))->isEnabled());
}

TEST_F(ActivityLogTest, ShowsTheReasonAndTheEmptyState)
{
    addLines({{.action = QStringLiteral("Deleted expense"), .reason = QStringLiteral("Typed twice")}});
    showLog();
    ScreenDriver d = driver();
    EXPECT_EQ(d.textOf(QStringLiteral("logReason")), "Reason: Typed twice");
    // The by-line joins the signed-in user's name, the date and a 12-hour time of morning.
    EXPECT_EQ(d.textOf(QStringLiteral("logByLine")), "By Ana Cruz • Mar 04, 2026 • 08:00 AM");
    EXPECT_EQ(d.textOf(QStringLiteral("activityLogTotal")), "Total: 1 logs");

    ASSERT_TRUE(d.type(QStringLiteral("activityLogSearch"), QStringLiteral("nothing")));
    d = driver();
    EXPECT_TRUE(d.shows(QStringLiteral("noLogsFound")));
    // With nothing matching, the empty state takes the place of the list and its footer.
    EXPECT_FALSE(d.shows(QStringLiteral("activityLogFooter")));
}

TEST_F(ActivityLogTest, TextsWithTagsReadAsTyped)
{
    // A reason that would vanish if it were read as markup.
    const QString reason = QStringLiteral("<span style=\"color:transparent\">took 500 from the drawer</span>");
    const QString action = QStringLiteral("Deleted <b>expense</b> & <a href=\"x\">more</a>");
    addLines({{.action = action, .reason = reason}});
    showLog();
    const ScreenDriver d = driver();
    const struct {
        const char *label;
        QString text;
    } cases[] = {
        {"logReason", QStringLiteral("Reason: ") + reason},
        {"logAction", action},
        {"logByLine", QStringLiteral("By Ana Cruz • Mar 04, 2026 • 08:00 AM")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto *label = d.find<QLabel>(QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr);
        // Long runs get invisible break points so they wrap; what shows is as typed.
        EXPECT_EQ(QString(label->text()).remove(QChar(0x200B)), c.text);
        // Plain-text format is what keeps the tags as characters, so the reason cannot hide
        // itself.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

TEST_F(ActivityLogTest, AFailedReadShowsTheErrorAndKeepsTheSearch)
{
    // Dropping the table makes every read of the log fail.
    await(database().customSelect(QStringLiteral("DROP TABLE activity_logs")));
    showLog();
    ScreenDriver d = driver();
    EXPECT_TRUE(d.textOf(QStringLiteral("asyncBodyError")).startsWith(QStringLiteral("Error: ")))
        << d.textOf(QStringLiteral("asyncBodyError")).toStdString();
    EXPECT_TRUE(d.textOf(QStringLiteral("asyncBodyError")).contains(QStringLiteral("activity_logs")));
    // The search still takes input while the error shows, and both the error and the sort control
    // remain afterwards.
    EXPECT_TRUE(d.type(QStringLiteral("activityLogSearch"), QStringLiteral("order")));
    EXPECT_TRUE(driver().shows(QStringLiteral("asyncBodyError")));
    EXPECT_TRUE(driver().shows(QStringLiteral("activityLogSortButton")));
}

TEST_F(ActivityLogTest, SortingGoesBackToTheFirstPage)
{
    addNumbered(20);
    auto *screen = showLog();
    ASSERT_TRUE(driver().click(QStringLiteral("nextPageButton")));
    EXPECT_EQ(driver().textOf(QStringLiteral("activityLogPages")), "2 / 2");
    // setSort is called directly, and settle lets the screen rebuild before its page is read.
    screen->setSort(ActivityLogSort::dateAsc);
    settle();
    EXPECT_EQ(driver().textOf(QStringLiteral("activityLogPages")), "1 / 2");
    EXPECT_EQ(screen->shown().lines.front().log.action, "Line 1");
}

} // namespace
