/*
 * Drives a ListPage<int> inside a shown main window and checks which body view it shows (loading,
 * content, empty or error), which cards its lazy list holds, and how its column count follows the
 * width. The fixture gives the page a filter that drops rows under `smallest`, card, empty, look
 * and grid parts, and a column rule. Tests pass a HoldersState, built from AsyncValue holders, to
 * setRows together with the rows read. They then change `smallest` and call refilter() to filter
 * the stored rows again. Resizes, focus and layout settle only through the event loop, so many
 * checks wait with waitUntil.
 */
#include "support/await.h"
#include "widgets/list_page.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv::ui;
using qv::test::waitUntil;

namespace {

using Ints = qv::state::AsyncValue<std::vector<int>>;
using Text = qv::state::AsyncValue<QString>;

// Wraps the text in a std::runtime_error exception pointer, so a test can build a failed holder
// whose message HoldersState reports as its error.
std::exception_ptr failure(const char *text)
{
    return std::make_exception_ptr(std::runtime_error(text));
}

// Fixture that builds the page with its parts in SetUp, puts it in a shown 400x600 window, and
// gives tests shownCards() and searchInContent().
class ListPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page starts without a parent; setCentralWidget below hands it to the window, which
        // deletes it.
        page = new ListPage<int>;
        // The filter takes its own copy of the rows and returns the kept ones. It reads `smallest`
        // through `this` on each run, so a test changes the cut by setting `smallest` and calling
        // refilter().
        page->setFilter([this](std::vector<int> rows) {
            std::erase_if(rows, [this](int row) { return row < smallest; });
            return rows;
        });
        page->setParts({
            .card = [](const int &row, QWidget *parent) -> QWidget * {
                // Each card is a QLabel named "card" that shows its row's number; shownCards()
                // finds cards by that name.
                auto *card = new QLabel(QString::number(row), parent);
                card->setObjectName(QStringLiteral("card"));
                return card;
            },
            .empty = [] { return new QLabel(QStringLiteral("nothing")); },
            .look = [](int) { return ListLook{.maxWidth = 2000, .margins = QMargins(0, 0, 0, 0), .spacing = 0}; },
            .grid = gridFromTwoColumns({.spacing = 0, .ratio = 4, .minHeight = 10}),
            .listName = QStringLiteral("numbers"),
        });
        // Three columns from 600 px of width, else one: the 400 px window starts in one column and
        // the 900 px resize switches to three.
        page->setColumnsFor([](int width) { return width >= 600 ? 3 : 1; });
        window.setCentralWidget(page);
        window.resize(400, 600);
        window.show();
        // Runs pending events so the first show and layout are done before a test starts.
        QCoreApplication::processEvents();
    }
    // Delivers pending deferred deletions so objects queued with deleteLater are gone before the
    // fixture and its window are destroyed.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Gathers the card texts in entry order. A grid row holds its cards as children named "card",
    // while in one column the entry may itself be the card. Gives an empty list when the page has
    // no list, as in the error and empty views.
    QStringList shownCards() const
    {
        QStringList texts;
        if (LazyList *list = page->list()) {
            for (int i = 0; i < list->count(); ++i) {
                // Grid rows: the cards nested under the entry.
                for (auto *card : list->entry(i)->findChildren<QLabel *>(QStringLiteral("card")))
                    texts << card->text();
                // Single column: the entry is the card label itself, so the cast is taken only
                // after the name check.
                if (list->entry(i)->objectName() == QLatin1String("card"))
                    texts << static_cast<QLabel *>(list->entry(i))->text();
            }
        }
        return texts;
    }

    // A content of the screen's own: a search field over the list.
    QLineEdit *searchInContent()
    {
        // Builds the page's own content, a search field over an empty layout slot, and hands the
        // slot to setContent so the list goes under the field. Tests use it to check that the
        // field survives reloads and empty filters.
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *search = new QLineEdit(content);
        column->addWidget(search);
        auto *slot = new QVBoxLayout;
        column->addLayout(slot, 1);
        page->setContent(content, slot);
        return search;
    }

    // Owns the page as its central widget.
    QMainWindow window;
    // Non-owning; the window deletes the page.
    ListPage<int> *page = nullptr;
    // Rows below this value are dropped by the filter; the default 0 keeps every row these tests
    // use.
    int smallest = 0;
};

// Each case pairs a numbers holder with a name holder. The error is the first failure in argument
// order, and loading is true only with no failure while some holder is still reading without a
// value. For example, Ints::loading carrying {1} counts as having a value, so loading stays false,
// and a failure beside a reading holder still wins.
TEST(HoldersState, TheFirstFailureWinsThenLoadingUntilEveryHolderHasAValue)
{
    const struct {
        const char *what;
        Ints numbers;
        Text name;
        std::optional<QString> error;
        bool loading;
    } cases[] = {
        {"both read", Ints::data({1}), Text::data("a"), std::nullopt, false},
        {"one still reading", Ints::data({1}), Text::loading(), std::nullopt, true},
        {"one reading again keeps its value", Ints::loading(std::vector<int>{1}), Text::data("a"), std::nullopt, false},
        {"a failure over a value", Ints::error(failure("disk full"), std::vector<int>{1}), Text::data("a"), "disk full",
         false},
        {"a failure while the other reads", Ints::loading(), Text::error(failure("offline")), "offline", false},
        {"the first of two failures", Ints::error(failure("first")), Text::error(failure("second")), "first", false},
    };
    for (const auto &c : cases) {
        // Argument order decides which of two failures is reported: numbers comes before name.
        const HoldersState state = HoldersState::of(c.numbers, c.name);
        EXPECT_EQ(state.error, c.error) << c.what;
        EXPECT_EQ(state.loading, c.loading) << c.what;
        EXPECT_EQ(state.ready(), !c.error && !c.loading) << c.what;
    }
}

TEST_F(ListPageTest, ShowsTheRowsTheFilterLeavesAndTheEmptyViewWhenNoneIsLeft)
{
    // No rows have been shown yet, so a holder still reading brings the spinner view.
    page->setRows(HoldersState::of(Ints::loading()));
    EXPECT_EQ(page->shown(), AsyncBody::Shown::loading);

    // The state only says the read is done; the rows themselves come as the second argument, and
    // the card parts build the list named by listName.
    page->setRows(HoldersState::of(Ints::data({})), {1, 5, 3, 8});
    ASSERT_EQ(page->shown(), AsyncBody::Shown::content);
    EXPECT_EQ(page->list()->objectName(), "numbers");
    EXPECT_EQ(shownCards(), (QStringList{"1", "5", "3", "8"}));

    // With 4 the filter leaves 5 and 8 of {1, 5, 3, 8}. refilter runs over the stored rows without
    // a new setRows, and readRows keeps all four.
    smallest = 4;
    page->refilter();
    EXPECT_EQ(page->shownRows(), (std::vector<int>{5, 8}));
    EXPECT_EQ(page->readRows(), (std::vector<int>{1, 5, 3, 8})) << "the rows read stay for the next filter";
    EXPECT_EQ(shownCards(), (QStringList{"5", "8"}));

    // At 10 nothing is left. Without content of the screen's own, the page swaps in the empty view
    // and hides the content; the search tests show the other case.
    smallest = 10;
    page->refilter();
    EXPECT_EQ(page->shown(), AsyncBody::Shown::empty);
    auto *empty = qobject_cast<QLabel *>(page->body()->currentWidget());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "nothing");
    EXPECT_FALSE(page->content()->isVisible());
}

TEST_F(ListPageTest, TheColumnCountFollowsTheWidthAndTheLastRowKeepsItsCellsWidth)
{
    // At 400 px there is one column, so each row is its own list entry.
    page->setRows(HoldersState::of(Ints::data({})), {1, 2, 3, 4});
    EXPECT_EQ(page->columns(), 1);
    EXPECT_EQ(page->list()->count(), 4) << "one card per entry";

    std::vector<int> changes;
    // Records each columnsChanged signal, so the test can check that the resize sends exactly one
    // signal, carrying 3.
    QObject::connect(page, &ListPageBase::columnsChanged, page, [&](int columns) { changes.push_back(columns); });
    window.resize(900, 600);
    // The resize reaches the page through events, so the test waits for the new count.
    ASSERT_TRUE(waitUntil([&] { return page->columns() == 3; }));
    EXPECT_EQ(changes, std::vector<int>{3});
    LazyList *list = page->list();
    // Four rows at three per grid row give {1, 2, 3} and {4}, two entries.
    EXPECT_EQ(list->count(), 2) << "rows of three";
    EXPECT_EQ(shownCards(), (QStringList{"1", "2", "3", "4"}));
    // The second entry holds only the row 4 and must still be a GridRow.
    auto *last = dynamic_cast<GridRow *>(list->entry(1));
    ASSERT_NE(last, nullptr);
    // Cell widths are set by the layout only after events run, so the test waits until both are
    // non-zero.
    ASSERT_TRUE(waitUntil([&] { return last->width() > 0 && last->layout()->itemAt(0)->widget()->width() > 0; }));
    // Width of the first cell in a full row, the reference for the lone card.
    const int cell = list->entry(0)->layout()->itemAt(0)->widget()->width();
    EXPECT_EQ(last->layout()->itemAt(0)->widget()->width(), cell) << "a lone card is as wide as those above it";
    // The lone row still has three layout items though it holds one card, which keeps that card at
    // one cell's width.
    EXPECT_EQ(last->layout()->count(), 3);
    // Height comes from the grid's ratio 4 and minHeight 10 as max(10, cell / 4): a 290 px cell
    // gives 72, while a 30 px cell would give 10.
    EXPECT_TRUE(waitUntil([&] { return last->height() == std::max(10, cell / 4); })) << "the cells are four times as wide as high";

    // Back under 600 px the rows go back to one card per entry.
    window.resize(400, 600);
    ASSERT_TRUE(waitUntil([&] { return page->columns() == 1; }));
    EXPECT_EQ(page->list()->count(), 4);
}

TEST_F(ListPageTest, ASearchFieldInTheContentKeepsTheFocusWhileTheRowsReload)
{
    // The field lives in the page's own content, above the slot that takes the list.
    QLineEdit *search = searchInContent();
    page->setRows(HoldersState::of(Ints::data({})), {1, 2, 3});
    ASSERT_TRUE(search->isVisible());
    // Focus only takes effect in an active window, so the window is activated before setFocus, and
    // waitUntil gives the focus change time to arrive.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    search->setFocus();
    QTest::keyClicks(search, "2");
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == search; }));

    // The holder reads again without a value, then with new rows.
    page->setRows(HoldersState::of(Ints::loading()));
    // Rows are already shown, so a read without a value keeps the content and the old rows instead
    // of showing the spinner.
    EXPECT_EQ(page->shown(), AsyncBody::Shown::content) << "no spinner over the rows";
    EXPECT_EQ(page->shownRows(), (std::vector<int>{1, 2, 3})) << "the rows shown stay";
    // The new rows replace the cards while the content widget holding the field is kept, which is
    // why the focus and the typed "2" survive.
    page->setRows(HoldersState::of(Ints::data({})), {4, 5});
    // Lets the rebuild's posted events run before the cards are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownCards(), (QStringList{"4", "5"}));
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(search->text(), "2");
}

TEST_F(ListPageTest, AFailureShowsItsTextAndRetryReadsAgain)
{
    int retries = 0;
    // Replaces the parts with an error builder. retryView names its view, its text label (name
    // plus "Text") and its button, and the button calls the retry callback.
    page->setParts({
        .card = [](const int &row, QWidget *parent) -> QWidget * { return new QLabel(QString::number(row), parent); },
        .error = [&retries](const QString &message) {
            return retryView({.name = QStringLiteral("numbersError"),
                              .title = QStringLiteral("Failed to load numbers"),
                              .retryName = QStringLiteral("retryNumbers"),
                              .retry = [&retries] { ++retries; }},
                             message);
        },
    });
    page->setRows(HoldersState::of(Ints::data({})), {1});
    // A failure that still carries the old rows: the error view replaces the list, the list is
    // torn down and shownRows is cleared.
    page->setRows(HoldersState::of(Ints::error(failure("no such table: numbers"), std::vector<int>{1})));
    EXPECT_EQ(page->shown(), AsyncBody::Shown::error) << "a failure wins over the rows shown";
    EXPECT_EQ(page->list(), nullptr);
    EXPECT_TRUE(page->shownRows().empty());
    auto *text = page->findChild<QLabel *>(QStringLiteral("numbersErrorText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "no such table: numbers");
    auto *retry = page->findChild<QPushButton *>(QStringLiteral("retryNumbers"));
    ASSERT_NE(retry, nullptr);
    // click() emits clicked synchronously, so the retry count is already 1 on the next line.
    retry->click();
    EXPECT_EQ(retries, 1);

    // After the error no rows are shown, so a read without a value brings the spinner, unlike the
    // focus test where rows stayed.
    page->setRows(HoldersState::of(Ints::loading()));
    EXPECT_EQ(page->shown(), AsyncBody::Shown::loading) << "a spinner while nothing is shown";
    page->setRows(HoldersState::of(Ints::data({})), {7});
    EXPECT_EQ(page->shown(), AsyncBody::Shown::content);
}

TEST_F(ListPageTest, TheDefaultFailureIsNamedAndAnEmptyViewMayStandUnderTheTop)
{
    // Adds a top entry and puts the empty view under it inside the list instead of replacing the
    // content. With no error builder, errorName names the default error view.
    page->setParts({
        .card = [](const int &row, QWidget *parent) -> QWidget * { return new QLabel(QString::number(row), parent); },
        .empty = [] { return new QLabel(QStringLiteral("no rows")); },
        .top = [](QWidget *parent) -> QWidget * { return new QLabel(QStringLiteral("top"), parent); },
        .emptyUnderTop = true,
        .errorName = QStringLiteral("numbersListError"),
    });
    // A failure with no value yet, so the default error view is built.
    page->setRows(HoldersState::of(Ints::error(failure("offline"))));
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("numbersListError")), nullptr);

    // No rows: the list holds the top at entry 0 and the empty view at entry 1.
    page->setRows(HoldersState::of(Ints::data({})), {});
    ASSERT_EQ(page->shown(), AsyncBody::Shown::content);
    ASSERT_EQ(page->list()->count(), 2);
    EXPECT_EQ(static_cast<QLabel *>(page->list()->entry(0))->text(), "top");
    EXPECT_EQ(static_cast<QLabel *>(page->list()->entry(1))->text(), "no rows");

    // With rows the empty view leaves: top, 3 and 4 make three entries in the single column.
    page->setRows(HoldersState::of(Ints::data({})), {3, 4});
    ASSERT_EQ(page->list()->count(), 3);
    EXPECT_EQ(static_cast<QLabel *>(page->list()->entry(2))->text(), "4");
}

// The search field stands in the page's own content: a search that matches
// nothing leaves it shown, with its text and the focus, over an empty list;
// the empty view is for a page whose holders read no row at all.
TEST_F(ListPageTest, ASearchInTheContentThatMatchesNothingKeepsTheFieldShownAndFocused)
{
    QLineEdit *search = searchInContent();
    page->setRows(HoldersState::of(Ints::data({})), {1, 2});
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    search->setFocus();
    QTest::keyClicks(search, "9");
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == search; }));

    // The filter leaves none of {1, 2}. Because the page has content of its own, it keeps that
    // content with an empty list instead of the empty view.
    smallest = 10;
    page->refilter();
    QCoreApplication::processEvents();
    ASSERT_EQ(page->shown(), AsyncBody::Shown::content);
    EXPECT_EQ(page->list()->count(), 0);
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(search->text(), "9");

    // Only a read that gives no rows at all brings the empty view.
    page->setRows(HoldersState::of(Ints::data({})), {});
    EXPECT_EQ(page->shown(), AsyncBody::Shown::empty);
}

// A page of the rows (the filter cuts them) with a pager under them, built
// whole: the pager scrolls with the rows and is not shown with the empty
// view.
TEST_F(ListPageTest, TheBottomEntryFollowsTheRowsAndLeavesWithThem)
{
    // Keeps at most the first two rows, so {5, 6, 7} becomes {5, 6}; fewer than two pass through
    // whole.
    page->setFilter([](std::vector<int> rows) {
        rows.resize(std::min<std::size_t>(rows.size(), 2));
        return rows;
    });
    // bottom adds a pager entry after the rows, and buildAll builds every entry at once, so
    // builtCount equals count.
    page->setParts({
        .card = [](const int &row, QWidget *parent) -> QWidget * { return new QLabel(QString::number(row), parent); },
        .empty = [] { return new QLabel(QStringLiteral("no rows")); },
        .bottom = [](QWidget *parent) -> QWidget * { return new QLabel(QStringLiteral("pager"), parent); },
        .buildAll = true,
    });
    page->setRows(HoldersState::of(Ints::data({})), {5, 6, 7});
    ASSERT_EQ(page->shown(), AsyncBody::Shown::content);
    // The two filtered rows plus the pager make three entries.
    ASSERT_EQ(page->list()->count(), 3);
    EXPECT_EQ(page->list()->builtCount(), 3);
    EXPECT_EQ(static_cast<QLabel *>(page->list()->entry(1))->text(), "6");
    EXPECT_EQ(static_cast<QLabel *>(page->list()->entry(2))->text(), "pager");

    // With no rows the empty view replaces the list, and the pager goes with it.
    page->setRows(HoldersState::of(Ints::data({})), {});
    EXPECT_EQ(page->shown(), AsyncBody::Shown::empty);
    EXPECT_EQ(page->list(), nullptr);
}

// What each list screen did for itself: its floating button kept in the
// corner as the screen is resized or the button shown, the room kept for it
// under the list, and the cards built again in a new palette.
TEST_F(ListPageTest, TheFloatingButtonTheRoomUnderTheListAndANewPalette)
{
    // The page and the button are siblings inside a screen widget; the page places the button over
    // that screen.
    auto *screen = new QWidget;
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    auto *own = new ListPage<int>(screen);
    column->addWidget(own);
    int built = 0;
    // Each card build is counted, so the test can see the palette change build the cards again.
    own->setParts({
        .card = [&built](const int &row, QWidget *parent) -> QWidget * {
            ++built;
            return new QLabel(QString::number(row), parent);
        },
        .look = [](int) { return ListLook{.margins = QMargins(0, 0, 0, 10)}; },
    });
    auto *button = new QPushButton(QStringLiteral("Add"), screen);
    // Hidden first, so the test can check that the button is placed when it is shown.
    button->hide();
    // 60 is the room kept under the list. Added to the look's bottom margin of 10, it gives the
    // list column a bottom margin of 70.
    own->setFloatingButton(button, 60);
    window.setCentralWidget(screen);
    window.resize(500, 400);
    own->setRows(HoldersState::of(Ints::data({})), {1, 2});
    QCoreApplication::processEvents();

    button->show();
    // The corner is 16 px in from the screen's right and bottom edges; geometry().right() is x +
    // width - 1, hence the - 1 on both sides.
    const auto inCorner = [&] {
        return button->geometry().right() == screen->width() - 1 - 16
            && button->geometry().bottom() == screen->height() - 1 - 16;
    };
    EXPECT_TRUE(waitUntil(inCorner)) << "placed when shown";
    window.resize(700, 500);
    EXPECT_TRUE(waitUntil(inCorner)) << "and when the screen is resized";
    EXPECT_EQ(own->list()->column()->layout()->contentsMargins().bottom(), 70) << "the look's own 10 and the room";

    const int before = built;
    QPalette dark = screen->palette();
    dark.setColor(QPalette::Window, Qt::black);
    // A new palette makes the page build its cards again, at least once for each of the two rows.
    screen->setPalette(dark);
    EXPECT_TRUE(waitUntil([&] { return built >= before + 2; })) << "the cards built again";
}

TEST_F(ListPageTest, GridRowsThatFollowTheirWidthAreCountedAtItBeforeTheirLayout)
{
    // 3,000 cards in rows of three, each row a quarter of a cell high (about
    // 75 px at 900 wide) but no less than 10: the first screenful is counted
    // at the rows' real height, not at their smallest.
    window.resize(900, 600);
    // Switches to three columns before rows arrive, so the grid rows are sized for the 900 px
    // width.
    ASSERT_TRUE(waitUntil([&] { return page->columns() == 3; }));
    // 3,000 rows make 1,000 grid rows; the lazy list builds only as many as the view needs.
    page->setRows(HoldersState::of(Ints::data({})), std::vector<int>(3000, 1));
    LazyList *list = page->list();
    // Waits for the first build and for a scroll range, which shows that the total height passes
    // the viewport.
    ASSERT_TRUE(waitUntil([&] { return list->builtCount() > 0 && list->verticalScrollBar()->maximum() > 0; }));
    QCoreApplication::processEvents();
    const int rowHeight = list->entry(0)->height();
    // Over 50 px shows the rows have their width-driven height, not the 10 px floor.
    EXPECT_GT(rowHeight, 50);
    const int shown = list->viewport()->height();
    // At least one viewport of built rows leaves no gap. At most four catches rows counted at the
    // 10 px floor: then a 560 px view would build about 56 rows, some 4,200 px of real rows.
    EXPECT_GE(list->builtCount() * rowHeight, shown) << "the first screen is full";
    EXPECT_LE(list->builtCount() * rowHeight, 4 * shown) << "built " << list->builtCount() << " rows";
}

} // namespace
