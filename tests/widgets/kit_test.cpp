/*
 * Tests the widget kit against a shown Qt window: flow and tile layouts are checked by exact
 * geometry, and dialogs, text dialogs, sheets and the async body are checked by the answers they
 * give. Dialogs and sheets return coroutine tasks. Each test starts such a task through
 * recordInto, acts on the widgets, then polls with waitUntil until the recorded optional is set.
 * Deferred deletes are flushed by hand so a test can see that overlays and their content are gone.
 * CommitTest holds a text dialog's commit on a Completer that the test completes itself.
 */
#include "core/state/completer.h"
#include "support/await.h"
#include "widgets/async_body.h"
#include "widgets/bottom_sheet.h"
#include "widgets/common_widgets.h"
#include "widgets/dialog_card.h"
#include "widgets/flow_layout.h"
#include "widgets/lazy_list.h"
#include "widgets/modal_overlay.h"
#include "widgets/page_scroll.h"
#include "widgets/snack_bar.h"
#include "widgets/text_roles.h"
#include "widgets/tile_grid.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace qv::ui;

namespace {

// Returns an unparented widget whose size is fixed, so no layout can stretch or shrink it; whoever
// adds it to a layout or parent owns it.
QWidget *fixedBox(int width, int height)
{
    auto *box = new QWidget;
    box->setFixedSize(width, height);
    return box;
}

// Awaits the task and writes its result through out. The optional pointed to must stay alive until
// it is set, which is why every test keeps it in scope and waits on it before leaving.
template <typename T>
QCoro::Task<> recordInto(QCoro::Task<T> task, std::optional<T> *out)
{
    *out = co_await std::move(task);
}

// Gives each test a shown main window with a plain central widget, which is what dialogs, sheets
// and snack bars are opened over.
class KitWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A known 800 by 600 size makes the centring and bottom-edge checks exact; processing
        // events lets the show finish before the test reads any geometry.
        window.resize(800, 600);
        window.setCentralWidget(new QWidget);
        window.show();
        QCoreApplication::processEvents();
    }
    // Widgets closed with deleteLater during a test are deleted here, before the window they were
    // over is destroyed.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Searches the whole window by object name and type; gives null when no such child exists,
    // which some checks expect.
    template <typename W>
    W *find(const char *name)
    {
        return window.findChild<W *>(QString::fromLatin1(name));
    }

    QMainWindow window;
};

// A sheet as the screens build it: the content in a holder, a button deep
// inside.
struct Sheet {
    // The top-level content that is handed to showSheet and reparented into the overlay.
    QWidget *holder = nullptr;
    // Lives two layouts below the holder, so finishing or dismissing from it must climb past the
    // inner frame.
    QPushButton *button = nullptr;
};

// Builds holder, column layout, inner frame, row layout and button. The button's parent is the
// frame, not the holder, so closing from the button exercises a lookup through more than one
// level.
Sheet makeSheet()
{
    Sheet sheet;
    sheet.holder = new QWidget;
    auto *column = new QVBoxLayout(sheet.holder);
    auto *inner = new QFrame(sheet.holder);
    column->addWidget(inner);
    auto *row = new QVBoxLayout(inner);
    sheet.button = new QPushButton(QStringLiteral("Pick"), inner);
    row->addWidget(sheet.button);
    // The sheet gets a height of its own, so it sits at the bottom of the overlay and leaves
    // backdrop above it to tap.
    sheet.holder->setMinimumHeight(200);
    return sheet;
}

// Lets a closed sheet be deleted.
void deleteClosed()
{
    // Only posted DeferredDelete events are delivered; other pending events wait for the event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A text dialog whose commit is held until the test answers it.
class CommitTest : public KitWindowTest {
protected:
    // The lambda captures this, so the fixture must outlive any dialog that still holds the
    // commit.
    std::function<QCoro::Task<bool>(QString)> heldCommit()
    {
        return [this](QString text) { return hold(std::move(text)); };
    }
    // Records the text it was given, starts a fresh Completer in pending and waits on it. The
    // commit ends only when the test calls pending.complete, with false for a failed commit and
    // true for one that succeeds.
    QCoro::Task<bool> hold(QString text)
    {
        committed.push_back(text);
        pending = qv::state::Completer<bool>();
        auto waiting = pending;
        const bool done = co_await waiting;
        co_return done;
    }
    // Every text passed to the commit, in order; the tests use it to prove that a second click
    // commits nothing.
    std::vector<QString> committed;
    qv::state::Completer<bool> pending;
};

} // namespace

// The row arithmetic: all five boxes need 5*50 + 4*10 = 290, so at 289 the fifth box wraps and the
// height becomes 20 + 10 + 20. At 110 two boxes fit per row (50+10+50), giving rows of 2, 2 and 1,
// so the fourth box sits at x 60, y 30. At 170 three fit; the second row of two is 110 wide, so
// centred it starts at (170-110)/2 = 30.
TEST(FlowLayout, WrapsItemsIntoRowsAtTheWidthGiven)
{
    // Five boxes 50 wide with 10 between them: how many fit a row decides the
    // height, and where the rows sit decides each box's place.
    const struct {
        // The width tried, the row alignment, the height heightForWidth must give, and the
        // expected top-left of the fourth box (index 3).
        int width;
        Qt::Alignment rows;
        int height;
        QPoint fourth;
    } cases[] = {
        {290, Qt::AlignLeft, 20, QPoint(180, 0)},       // all five in one row
        {289, Qt::AlignLeft, 20 + 10 + 20, QPoint(180, 0)}, // the fifth wraps
        {110, Qt::AlignLeft, 3 * 20 + 2 * 10, QPoint(60, 30)},
        {50, Qt::AlignLeft, 5 * 20 + 4 * 10, QPoint(0, 90)},
        {170, Qt::AlignHCenter, 20 + 10 + 20, QPoint(30, 30)}, // second row of two, centred
    };
    // A fresh host and layout for each case, so nothing from one case's geometry carries into the
    // next.
    for (const auto &c : cases) {
        QWidget host;
        // The 10 is used both between boxes and between rows, as the expected heights show.
        auto *flow = new FlowLayout(&host, 10);
        flow->setRowAlignment(c.rows);
        std::vector<QWidget *> boxes;
        for (int i = 0; i < 5; ++i) {
            boxes.push_back(fixedBox(50, 20));
            flow->addWidget(boxes.back());
        }
        // The height is asked for before any geometry is set; the width is streamed so a failure
        // names its case.
        EXPECT_EQ(flow->heightForWidth(c.width), c.height) << c.width;
        // Laying out at exactly the height just computed is what places the boxes at the positions
        // checked below.
        flow->setGeometry(QRect(0, 0, c.width, c.height));
        EXPECT_EQ(boxes[3]->geometry().topLeft(), c.fourth) << c.width;
    }
}

// With an item width of 140, two items fit in 400 (140+24+140 = 304) and a third would not (3*140
// + 2*24 = 468), so both items share one row.
TEST(FlowLayout, GivesEveryItemOneWidthAndItsRowsHeight)
{
    QWidget host;
    auto *flow = new FlowLayout(&host, 24);
    flow->setItemWidth(140);
    // Every size limit is lifted from this box, so only the layout can decide its height; the
    // six-line label sets the taller row height that the box must be given.
    QWidget *low = fixedBox(80, 30);
    low->setMinimumSize(0, 0);
    low->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    low->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    flow->addWidget(low);
    QWidget *tall = new QLabel(QStringLiteral("a\nb\nc\nd\ne\nf"));
    flow->addWidget(tall);
    const int height = flow->heightForWidth(400);
    flow->setGeometry(QRect(0, 0, 400, height));
    EXPECT_EQ(low->width(), 140);
    EXPECT_EQ(tall->width(), 140);
    EXPECT_EQ(low->height(), tall->height()) << "one row, one height";
    // The hint's width comes from the set item width, not from the 80-wide fixed box.
    EXPECT_EQ(flow->sizeHint().width(), 140) << "the widest item without a preferred width";
}

// If the hidden box counted, 100+8+100 = 208 would not fit in 150, and the height would be two
// rows, 20+8+20. The expected 20 shows it is skipped.
TEST(FlowLayout, HiddenItemsTakeNoPlace)
{
    QWidget host;
    auto *flow = new FlowLayout(&host, 8);
    QWidget *first = fixedBox(100, 20);
    QWidget *hidden = fixedBox(100, 20);
    flow->addWidget(first);
    flow->addWidget(hidden);
    hidden->hide();
    EXPECT_EQ(flow->heightForWidth(150), 20);
}

// Columns are width/212, clamped to 2..4, and every tile is 140 high with 12 between. At 1280
// wide, less the margins, the width gives well over 4, so four columns hold the eight tiles in two
// rows: 2*140 + 12 = 292.
TEST(TileGrid, HasItsHeightForTheWidthItGetsBeforeItsFirstLayout)
{
    // A page at 1280 wide asks a new grid (never laid out) for its height:
    // four columns of 140-high tiles, not two.
    auto *grid = new TileGrid([](int width) { return std::clamp(width / 212, 2, 4); }, [](int) { return 140; }, 12);
    for (int i = 0; i < 8; ++i)
        grid->addTile(new QPushButton);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(grid);
    // The stretch takes any height below the grid, so the page height check shows the grid itself
    // asks for no more than its rows.
    column->addStretch(1);
    QScrollArea scroll;
    // A resizable page follows the viewport's width, so the grid's height for that width decides
    // how tall the page is.
    scroll.setWidgetResizable(true);
    scroll.setWidget(page);
    scroll.resize(1280, 300);
    scroll.show();
    // Runs the first layout; before it the grid has never been given a width.
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->height(), 2 * 140 + 12);
    EXPECT_EQ(page->height(), 16 + 2 * 140 + 12 + 16) << "no room below the last row but the margin";

    // Narrowed to two columns and widened again, the page gives back the
    // rows it no longer needs.
    scroll.resize(360, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->height(), 16 + 4 * 140 + 3 * 12 + 16);
    scroll.resize(1280, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(page->height(), 16 + 2 * 140 + 12 + 16) << "the narrow height is not kept";
}

// Keep finishes with false, Delete with true, and Leave dismisses, which is expected to end the
// exec task with an empty inner optional. The outer optional only records that the task has ended.
TEST_F(KitWindowTest, DialogCardEndsWithItsActionsOrNothing)
{
    const struct {
        const char *button;
        std::optional<QVariant> expected;
    } cases[] = {{"keepButton", QVariant(false)}, {"deleteButton", QVariant(true)}, {"leaveButton", std::nullopt}};
    for (const auto &c : cases) {
        auto *card = new DialogCard(QStringLiteral("kitDialog"));
        card->addTitle(QStringLiteral("Delete Customer?"), DialogAction::destructive);
        card->addMessage(QStringLiteral("This cannot be undone."));
        card->finishOn(card->addAction(QStringLiteral("Keep"), QStringLiteral("keepButton"), DialogAction::cancel),
                       false);
        card->finishOn(card->addAction(QStringLiteral("Delete"), QStringLiteral("deleteButton"),
                                       DialogAction::destructive),
                       true);
        card->dismissOn(card->addAction(QStringLiteral("Leave"), QStringLiteral("leaveButton")));
        card->open(&window);
        std::optional<std::optional<QVariant>> answer;
        // The task is started before the click, so the result of the click has a waiter to reach.
        recordInto(card->exec(), &answer);
        ASSERT_EQ(find<QWidget>("kitDialog"), card);
        // The role given at addTitle and addAction is expected to appear on the widget as a string
        // property.
        EXPECT_EQ(find<QLabel>("dialogTitle")->property("tone").toString(), "destructive");
        EXPECT_EQ(find<QPushButton>("deleteButton")->property("dialogAction").toString(), "destructive");
        QTest::mouseClick(find<QPushButton>(c.button), Qt::LeftButton);
        ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); })) << c.button;
        EXPECT_EQ(*answer, c.expected) << c.button;
        // The card is deleted together with its overlay; after the flush no child of that name
        // remains.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(find<QWidget>("kitDialog"), nullptr) << "the card goes with its overlay";
    }
}

// Radius and width bounds come from the look passed at construction, not from defaults.
TEST_F(KitWindowTest, DialogCardTakesItsShapeFromItsLook)
{
    DialogLook look;
    look.radius = 24;
    look.minimumWidth = 340;
    look.maximumWidth = 440;
    auto *card = new DialogCard(QStringLiteral("kitDialog"), look);
    card->addMessage(QStringLiteral("short"));
    card->open(&window);
    std::optional<std::optional<QVariant>> answer;
    recordInto(card->exec(), &answer);
    EXPECT_EQ(card->radius(), 24);
    EXPECT_GE(card->width(), 340);
    EXPECT_LE(card->width(), 440);
    // Only the horizontal centre is compared, against the 800-wide window's centre.
    EXPECT_EQ(card->geometry().center().x(), window.rect().center().x()) << "centred";
    // The dialog is dismissed and awaited, so the task has ended before the local optional goes
    // out of scope.
    ModalOverlay::current(&window)->dismiss();
    ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
}

// The title, field label, confirm text and empty-field error are all passed as designated
// initialisers of the options.
TEST_F(KitWindowTest, TextDialogKeepsAskingUntilTheFieldHasText)
{
    std::optional<std::optional<QString>> answer;
    recordInto(textDialog(&window, {.title = QStringLiteral("Rename branch"), .fieldLabel = QStringLiteral("Name"),
                                    .confirmText = QStringLiteral("Rename"), .emptyError = QStringLiteral("Enter a name")}),
               &answer);
    auto *field = find<AppInput>("dialogTextField");
    ASSERT_NE(field, nullptr);
    // Three spaces count as empty: the confirm is refused and the error shows under the field.
    field->setText(QStringLiteral("   "));
    QTest::mouseClick(find<QPushButton>("confirmButton"), Qt::LeftButton);
    // Gives any queued finish a chance to run, so an unset answer really means the dialog is still
    // open.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.has_value()) << "an empty field keeps the dialog open";
    EXPECT_EQ(field->errorText(), "Enter a name");
    field->setText(QStringLiteral("  North  "));
    QTest::mouseClick(find<QPushButton>("confirmButton"), Qt::LeftButton);
    ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
    // The answer is the text with its spaces trimmed, not what was typed.
    EXPECT_EQ(*answer, std::optional<QString>(QStringLiteral("North")));
}

// A destructive confirm shows the given confirm text on its button and marks the button with the
// destructive action.
TEST_F(KitWindowTest, DestructiveConfirmSaysWhatItDoes)
{
    std::optional<std::optional<bool>> answer;
    recordInto(confirmDialog(&window, QStringLiteral("Delete Forever?"), QStringLiteral("This cannot be undone."),
                             ConfirmOptions{.confirmText = QStringLiteral("Delete"), .destructive = true}),
               &answer);
    auto *confirm = find<QPushButton>("confirmButton");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), "Delete");
    EXPECT_EQ(confirm->property("dialogAction").toString(), "destructive");
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::optional<bool>(true));
}

// Each case lists the value, the page expected and that page's label text. A default Value is
// loading with no data and shows the loading page, which has no label here. A loading value that
// still keeps old data shows the content page, and so does not blank the page while reloading. An
// error shows the error page even though data is kept.
TEST(AsyncBody, ShowsThePartForEachStateOfTheValue)
{
    using Value = qv::state::AsyncValue<std::vector<int>>;
    const auto failure = std::make_exception_ptr(std::runtime_error("disk full"));
    const struct {
        Value value;
        AsyncBody::Shown shown;
        QString text; // the shown page's label
    } cases[] = {
        {Value(), AsyncBody::Shown::loading, QString()},
        {Value::data({}), AsyncBody::Shown::empty, "nothing yet"},
        {Value::data({1, 2}), AsyncBody::Shown::content, "2 entries"},
        {Value::loading(std::vector<int>{7}), AsyncBody::Shown::content, "1 entries"}, // kept while reloading
        {Value::error(failure, std::vector<int>{7}), AsyncBody::Shown::error, "failed: disk full"},
    };
    // One body serves every case, so each case also checks that the previous page is replaced
    // rather than stacked.
    AsyncBody body;
    for (const auto &c : cases) {
        // No loading part is given, so the loading page comes from the body itself.
        const AsyncBody::Shown shown =
            body.show(c.value, AsyncBody::Parts<std::vector<int>>{
                                   .error = [](const QString &m) { return new QLabel("failed: " + m); },
                                   .empty = [] { return new QLabel("nothing yet"); },
                                   .content = [](const std::vector<int> &v) {
                                       return new QLabel(QString::number(v.size()) + " entries");
                                   },
                               });
        EXPECT_EQ(shown, c.shown) << c.text.toStdString();
        EXPECT_EQ(body.shown(), c.shown);
        EXPECT_EQ(body.count(), 1) << "the page shown before goes";
        // For a page that is not a QLabel the cast gives null, and the comparison is then against
        // an empty string.
        auto *label = qobject_cast<QLabel *>(body.currentWidget());
        EXPECT_EQ(label ? label->text() : QString(), c.text);
    }
}

// Only content is supplied; the error page then comes from the defaults and is found by its object
// name.
TEST(AsyncBody, DefaultPartsNameTheFailure)
{
    AsyncBody body;
    body.show(qv::state::AsyncValue<std::vector<int>>::error(std::make_exception_ptr(std::runtime_error("offline"))),
              AsyncBody::Parts<std::vector<int>>{.content = [](const std::vector<int> &) { return new QWidget; }});
    auto *error = body.currentWidget()->findChild<QLabel *>("asyncBodyError");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().startsWith("Error: ")) << error->text().toStdString();
    EXPECT_TRUE(error->text().contains("offline"));
}

// Each card takes 50 plus 10 of spacing, a 60 step, so the column is 1000*60 - 10 = 59990 high and
// card 999 starts at 999*60 = 59940.
TEST_F(KitWindowTest, TheLazyListBuildsWhatComesIntoViewAndTheRestAsItScrolls)
{
    // 1,000 cards 50 high, 10 apart, in a page 600 high: a few screenfuls
    // are built, then more as the scroll nears the end, each at its own
    // height, until the last; a card asked for by index is built at once.
    std::vector<int> built;
    auto *list = new LazyList(
        1000,
        [&built](int index, QWidget *parent) {
            built.push_back(index);
            auto *card = new QLabel(QString::number(built.size()), parent);
            card->setFixedHeight(50);
            return card;
        },
        {.maxWidth = 400, .margins = QMargins(0, 0, 0, 0), .spacing = 10});
    window.setCentralWidget(list);
    EXPECT_EQ(list->count(), 1000);
    // Waits until something is built and the list is taller than its viewport, i.e. the scroll bar
    // has a range.
    ASSERT_TRUE(qv::test::waitUntil([&] { return list->builtCount() > 0 && list->verticalScrollBar()->maximum() > 0; }));
    QCoreApplication::processEvents();
    const int first = list->builtCount();
    // The built cards at 60 each must cover the viewport; staying under 100 shows the list did not
    // build all 1000 at once.
    EXPECT_GE(first * 60, list->viewport()->height()) << "the first screen is full";
    EXPECT_LT(first, 100);

    QScrollBar *bar = list->verticalScrollBar();
    // Each turn builds what fits its time share, so a slow build needs more turns.
    EXPECT_TRUE(qv::test::waitUntil([&] {
        bar->setValue(bar->maximum());
        return list->builtCount() >= 1000;
    }, 30000));
    EXPECT_EQ(list->builtCount(), 1000);
    // 1000 calls of the builder for 1000 cards means no index was built twice.
    EXPECT_EQ(int(built.size()), 1000) << "each card is built once";
    // Heights settle after the last build, so the wait is for the column to reach the last card's
    // bottom, 999*60 + 50.
    ASSERT_TRUE(qv::test::waitUntil([&] { return list->column()->height() >= 1000 * 60 - 10; }));
    QWidget *last = list->entry(999);
    EXPECT_EQ(last->height(), 50);
    EXPECT_EQ(last->y(), 999 * 60);

    // A short list is built whole.
    auto *shortList = new LazyList(3, [](int, QWidget *parent) { return new QLabel(parent); });
    window.setCentralWidget(shortList);
    ASSERT_TRUE(qv::test::waitUntil([&] { return shortList->builtCount() == 3; }));
}

// Rows added and laid out while the page is hidden under another (as the
// order list refills itself under New Order): shown again, the page is as
// tall as its rows and scrolls, rather than pressing them into the window.
// A page filled before it was ever shown is sized as it first shows, and
// that first showing asks for no layout more.
TEST_F(KitWindowTest, APageLaidOutWhileHiddenIsSizedWhenShown)
{
    // Counts the layout requests sent to the scroll area at once (a posted
    // one waits for the event loop).
    struct Requests : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // The comparison adds 1 for a layout request and 0 for any other event.
            count += event->type() == QEvent::LayoutRequest;
            // Returning false lets every event still reach the scroll area.
            return false;
        }
    };
    const struct {
        const char *scroll;
        std::function<QScrollArea *(QWidget *column)> make;
    } scrolls[] = {
        {"pageScroll", [](QWidget *column) { return pageScroll(column); }},
        {"centredPageScroll", [](QWidget *column) { return centredPageScroll(column, 500, 8); }},
    };
    for (const auto &c : scrolls) {
        // Covers a page shown once and then hidden, and a page never shown before rows are added.
        for (const bool shownBefore : {true, false}) {
            SCOPED_TRACE(std::string(c.scroll) + (shownBefore ? ", shown again" : ", shown first"));
            auto *pages = new QStackedWidget;
            window.setCentralWidget(pages);
            auto *column = new QWidget;
            auto *rows = new QVBoxLayout(column);
            rows->addWidget(fixedBox(100, 50));
            QScrollArea *scroll = c.make(column);
            pages->addWidget(new QWidget);
            pages->addWidget(scroll);
            if (shownBefore) {
                pages->setCurrentWidget(scroll);
                QCoreApplication::processEvents();
                // Switching back to the blank page hides the scroll area again before the rows are
                // added.
                pages->setCurrentIndex(0);
            }
            QCoreApplication::processEvents();
            // The rows below must be added while the page is hidden, or the test shows nothing.
            ASSERT_FALSE(scroll->isVisible());
            // With the first box, 31 boxes 50 high need at least 1550, well over the 600-high
            // window.
            for (int i = 0; i < 30; ++i)
                rows->addWidget(fixedBox(100, 50));
            // Lays the column out while it is hidden, the case the test is about.
            rows->activate();
            QCoreApplication::processEvents();
            // Installed only after the adds are processed, so requests made by the adds are not
            // counted.
            Requests requests;
            scroll->installEventFilter(&requests);
            pages->setCurrentWidget(scroll);
            // Only a page that was shown before sends a layout request as it is shown; a first
            // showing relies on the layout it queued.
            EXPECT_EQ(requests.count > 0, shownBefore) << "a layout asked for at a later showing only";
            // A later showing is sized at once; a first one by the layout
            // its showing queued, which runs before its first picture.
            if (!shownBefore)
                QCoreApplication::processEvents();
            // 1550 is a lower bound; spacing and margins only add to it.
            EXPECT_GE(column->height(), 31 * 50) << "sized as it shows";
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
            scroll->removeEventFilter(&requests);
        }
    }
}

// Spacing 0 makes each card a 64 step. The check is that the first screen is filled and no more is
// built, whichever of the three cards is used: one with no hint at all, one fixed, or one whose
// hint is zero high.
TEST_F(KitWindowTest, TheLazyListBuildsAScreenfulOfCardsThatGiveNoHeightBeforeLayout)
{
    // 10,000 cards 64 high, touching, whose height is not told by a size
    // hint: the first screenful is built and no more, whatever the card
    // gives before it is laid out.
    struct HandPlaced : QWidget {
        // Its children placed by hand, as a card that slides its body:
        // no layout, so no size hint (-1).
        explicit HandPlaced(QWidget *parent)
            : QWidget(parent)
        {
            new QLabel(QStringLiteral("row"), this);
        }
    };
    // Hints zero height while saying 64 is the least it needs.
    struct ZeroHint : QWidget {
        using QWidget::QWidget;
        QSize sizeHint() const override { return {100, 0}; }
        QSize minimumSizeHint() const override { return {0, 64}; }
    };
    const struct {
        const char *card;
        std::function<QWidget *(QWidget *)> make;
    } cases[] = {
        {"hand-placed, with a minimum height", [](QWidget *parent) {
             auto *card = new HandPlaced(parent);
             card->setMinimumHeight(64);
             return card;
         }},
        {"no layout, a fixed height", [](QWidget *parent) {
             auto *card = new QWidget(parent);
             card->setFixedHeight(64);
             return card;
         }},
        {"a zero hint over a minimum hint", [](QWidget *parent) { return new ZeroHint(parent); }},
    };
    for (const auto &c : cases) {
        // The builder ignores the index and makes a card of the current case.
        auto *list = new LazyList(10000, [&](int, QWidget *parent) { return c.make(parent); },
                                  {.maxWidth = 400, .margins = QMargins(0, 0, 0, 0), .spacing = 0});
        window.setCentralWidget(list);
        ASSERT_TRUE(qv::test::waitUntil([&] { return list->verticalScrollBar()->maximum() > 0; })) << c.card;
        // A loaded machine can take more than one turn of the loop to fill it.
        EXPECT_TRUE(qv::test::waitUntil([&] { return list->builtCount() * 64 >= list->viewport()->height(); }))
            << c.card << ": the first screen is full";
        QCoreApplication::processEvents();
        const int built = list->builtCount();
        const int shown = list->viewport()->height();
        // At most three screens' worth: with a 580-high viewport, for example, up to 27 cards
        // (27*64 = 1728, not over 1740).
        EXPECT_LE(built * 64, 3 * shown) << c.card << ": built " << built << " cards";
        // Once laid out, each kind of card is 64 high, whatever it gave before layout.
        EXPECT_TRUE(qv::test::waitUntil([&] { return list->entry(3)->height() == 64; }))
            << c.card << ": a card is " << list->entry(3)->height() << " high once laid out";
    }
}

// Each role's expected family, pixel size and weight; the role is streamed as an int to name a
// failing case.
TEST(TextRoles, EachRoleHasItsFontAndTone)
{
    const struct {
        TextRole role;
        QString family;
        int size;
        int weight;
    } cases[] = {
        {TextRole::title, "Head", 20, QFont::Bold},    {TextRole::heading, "Head", 18, QFont::Bold},
        {TextRole::body, "Sub", 14, QFont::Normal},    {TextRole::label, "Sub", 14, QFont::DemiBold},
        {TextRole::caption, "Sub", 13, QFont::Bold},   {TextRole::money, "Sub", 15, QFont::Bold},
        {TextRole::overline, "Sub", 12, QFont::Bold},
    };
    for (const auto &c : cases) {
        const QFont font = textFont(c.role);
        EXPECT_EQ(font.family(), c.family) << int(c.role);
        EXPECT_EQ(font.pixelSize(), c.size) << int(c.role);
        EXPECT_EQ(font.weight(), c.weight) << int(c.role);
    }
    // The label has no parent, so the unique_ptr owns and deletes it.
    std::unique_ptr<QLabel> plain(textLabel(QStringLiteral("Total"), TextRole::body));
    // No tone given means no textTone property at all, not an empty one.
    EXPECT_FALSE(plain->property("textTone").isValid()) << "the page's text colour";
    std::unique_ptr<QLabel> due(textLabel(QStringLiteral("₱120.00"), TextRole::money, TextTone::danger));
    EXPECT_EQ(due->property("textTone").toString(), "danger");
    // The money role's 15 pixel size is kept when a tone is added.
    EXPECT_EQ(due->font().pixelSize(), 15);
}

TEST_F(KitWindowTest, ATonedLabelMadeInsideAStyledButtonTakesItsTone)
{
    // A widget with a style sheet of its own polishes a new child at once.
    window.centralWidget()->setStyleSheet(QStringLiteral("QLabel[textTone=\"danger\"] { color: #c62828; }"));
    // The rule on the central widget selects labels by their textTone property; the button's own
    // sheet is what makes a new child be polished right away.
    auto *button = new QPushButton(window.centralWidget());
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 4px; }"));
    auto *due = textLabel(QStringLiteral("₱120.00"), TextRole::money, TextTone::danger, button);
    button->show();
    QCoreApplication::processEvents();
    // The colour is read from the palette after the event loop has run, so it is what the tone
    // selector applied.
    EXPECT_EQ(due->palette().color(QPalette::WindowText), QColor(QStringLiteral("#c62828")));
}

// Five ways to close a sheet: finishing from the nested button gives 7, a button bound with
// finishSheetOn gives the value it was bound to when clicked, and dismissing, Escape or a backdrop
// tap each give an empty answer.
TEST_F(KitWindowTest, EachWayOfClosingGivesOneAnswerAndDeletesTheSheet)
{
    const struct {
        const char *name;
        std::function<void(const Sheet &, ModalOverlay *)> close;
        std::optional<QVariant> answer;
    } cases[] = {
        {"finished from deep inside", [](const Sheet &s, ModalOverlay *) { EXPECT_TRUE(finishSheet(s.button, 7)); }, QVariant(7)},
        {"an entry clicked",
         [](const Sheet &s, ModalOverlay *) {
             finishSheetOn(s.button, QStringLiteral("void"));
             QTest::mouseClick(s.button, Qt::LeftButton);
         },
         QVariant(QStringLiteral("void"))},
        {"dismissed from inside", [](const Sheet &s, ModalOverlay *) { EXPECT_TRUE(dismissSheet(s.holder)); }, std::nullopt},
        {"Escape", [](const Sheet &s, ModalOverlay *) { QTest::keyClick(s.button, Qt::Key_Escape); }, std::nullopt},
        {"the backdrop tapped",
         [](const Sheet &, ModalOverlay *overlay) { QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5)); },
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Sheet sheet = makeSheet();
        // Tracks the holder so its deletion can be seen after the sheet closes.
        QPointer<QWidget> content(sheet.holder);
        std::optional<std::optional<QVariant>> answer;
        recordInto(showSheet(&window, sheet.holder), &answer);
        QPointer<ModalOverlay> overlay(ModalOverlay::current(&window));
        ASSERT_TRUE(overlay);
        // Showing reparents the content into the window's current overlay.
        EXPECT_EQ(sheet.holder->parentWidget(), overlay.data());
        EXPECT_EQ(sheet.holder->geometry().bottom(), overlay->rect().bottom()) << "at the bottom";

        // Only the backdrop case uses the overlay; (5,5) lies above the sheet, which sits at the
        // bottom of the 600-high window.
        c.close(sheet, overlay);
        // A second close, as a double click would make, changes nothing.
        if (content)
            EXPECT_FALSE(finishSheet(sheet.button, 99));
        ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.answer);
        // The flush deletes the closed sheet; the following processEvents lets anything queued by
        // the deletion run before the pointers are checked.
        deleteClosed();
        QCoreApplication::processEvents();
        EXPECT_FALSE(content) << "the content goes with the sheet";
        EXPECT_FALSE(overlay);
        EXPECT_EQ(ModalOverlay::current(&window), nullptr);
    }
}

// Opened in this order, the text dialog's overlay is the window's current one and is not the
// sheet's parent.
TEST_F(KitWindowTest, ASheetUnderADialogClosesItselfAndLeavesTheDialog)
{
    // A sheet that finishes while a dialog is open over it (its save ended
    // meanwhile) closes itself, not the top-most layer of the window.
    const Sheet sheet = makeSheet();
    std::optional<std::optional<QVariant>> sheetAnswer;
    recordInto(showSheet(&window, sheet.holder), &sheetAnswer);
    std::optional<std::optional<QString>> dialogAnswer;
    recordInto(textDialog(&window, {.title = QStringLiteral("Rename")}), &dialogAnswer);
    ModalOverlay *dialog = ModalOverlay::current(&window);
    ASSERT_NE(dialog, sheet.holder->parentWidget());

    // Finishing from the sheet's own button closes the sheet it belongs to and is expected to
    // leave the dialog above it open and unanswered.
    EXPECT_TRUE(finishSheet(sheet.button, true));
    ASSERT_TRUE(qv::test::waitUntil([&] { return sheetAnswer.has_value(); }));
    EXPECT_EQ(*sheetAnswer, std::optional<QVariant>(true));
    EXPECT_EQ(ModalOverlay::current(&window), dialog) << "the dialog stays open";
    EXPECT_FALSE(dialogAnswer.has_value());
    // The dialog is dismissed so its task ends while its optional is alive.
    dialog->dismiss();
    ASSERT_TRUE(qv::test::waitUntil([&] { return dialogAnswer.has_value(); }));
}

// A button in no sheet, and a null widget, make both calls return false.
TEST_F(KitWindowTest, NothingOutsideASheetIsClosed)
{
    auto *loose = new QPushButton(window.centralWidget());
    EXPECT_FALSE(finishSheet(loose, 1));
    EXPECT_FALSE(dismissSheet(loose));
    EXPECT_FALSE(finishSheet(nullptr, 1));
}

// The window goes with a sheet open from its page and a message standing
// beside the sheet: the page goes first, and nothing is sent over the half
// taken down window.
TEST_F(KitWindowTest, ASheetWhoseWindowGoesAwayEndsWithNothing)
{
    // A window of its own, so destroying it does not touch the fixture's window.
    auto other = std::make_unique<QMainWindow>();
    other->setCentralWidget(new QWidget);
    other->resize(400, 400);
    other->show();
    std::optional<std::optional<QVariant>> answer;
    recordInto(showSheet(other->centralWidget(), makeSheet().holder), &answer);
    SnackBar::showError(other->centralWidget(), QStringLiteral("Failed to save"));
    QCoreApplication::processEvents();
    // Destroying the window takes the sheet and the snack bar with it; the sheet's task is
    // expected to end with an empty answer.
    other.reset();
    ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
}

// What opened a sheet or dialog (a page) goes while it is open, the window
// staying: from then on nothing reaches its content, it closes with nothing
// and its content goes, so a callback of the content that holds the page is
// never reached; a dialog opened over the sheet from its content goes too.
TEST_F(KitWindowTest, ASheetOrDialogGoesWithWhatOpenedIt)
{
    const struct {
        const char *name;
        std::function<QCoro::Task<std::optional<QVariant>>(QWidget *owner, QWidget *content)> open;
    } cases[] = {
        {"a sheet", [](QWidget *owner, QWidget *content) { return showSheet(owner, content); }},
        {"a dialog",
         [](QWidget *owner, QWidget *content) {
             // The sheet's content goes into the card's column, so the card owns it as a sheet
             // would.
             auto *card = new DialogCard(QStringLiteral("ownedDialog"));
             card->column()->addWidget(content);
             card->open(owner);
             return card->exec();
         }},
    };
    for (const auto &c : cases) {
        for (const bool deferred : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (deferred ? ", deleted later" : ", deleted at once"));
            auto *owner = new QWidget(window.centralWidget());
            const Sheet sheet = makeSheet();
            QPointer<QWidget> content(sheet.holder);
            // As a screen's callback holds the screen itself.
            int reached = 0;
            // Counts clicks that reach the content, standing in for a screen callback that holds
            // the screen.
            QObject::connect(sheet.button, &QPushButton::clicked, [&reached] { ++reached; });
            std::optional<std::optional<QVariant>> answer;
            recordInto(c.open(owner, sheet.holder), &answer);
            std::optional<std::optional<QString>> overAnswer;
            // Opened over the content itself, so it depends on the sheet or card staying alive.
            recordInto(textDialog(sheet.holder, {.title = QStringLiteral("Rename")}), &overAnswer);
            // The button may be deleted with the content; the pointer is checked before each
            // click.
            QPointer<QWidget> button(sheet.button);

            if (deferred) {
                owner->deleteLater();
                deleteClosed();
            } else {
                delete owner;
            }
            // At once, before it has closed.
            if (button && button->isVisible())
                QTest::mouseClick(button, Qt::LeftButton);
            // The dialog over the sheet closes once the sheet's content goes.
            EXPECT_TRUE(qv::test::waitUntil([&] {
                // Deletes closed overlays on each poll, since closing the outer one closes the
                // dialog over it in turn.
                deleteClosed();
                return ModalOverlay::current(&window) == nullptr;
            }))
                << "nothing of it is left open";
            if (button && button->isVisible())
                QTest::mouseClick(button, Qt::LeftButton);
            // Neither click, before or after closing, may reach the handler.
            EXPECT_EQ(reached, 0);
            ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value() && overAnswer.has_value(); }));
            EXPECT_EQ(*answer, std::nullopt);
            EXPECT_EQ(*overAnswer, std::nullopt);
            deleteClosed();
            EXPECT_FALSE(content) << "the content goes with it";
        }
    }
}

// Only a finish with true counts as saved; false or a dismiss gives false.
TEST_F(KitWindowTest, AFormSheetSavedOnlyWhenItFinishedWithTrue)
{
    const struct {
        const char *name;
        std::function<void(QWidget *)> close;
        bool saved;
    } cases[] = {
        {"saved", [](QWidget *s) { finishSheet(s, true); }, true},
        {"finished with false", [](QWidget *s) { finishSheet(s, false); }, false},
        {"dismissed", [](QWidget *s) { dismissSheet(s); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Sheet sheet = makeSheet();
        std::optional<bool> saved;
        recordInto(showFormSheet(&window, sheet.holder), &saved);
        c.close(sheet.button);
        ASSERT_TRUE(qv::test::waitUntil([&] { return saved.has_value(); }));
        EXPECT_EQ(*saved, c.saved);
        deleteClosed();
    }
}

// The commit is called with the trimmed text and held; while it runs the confirm button is
// disabled and a further click commits nothing. A failed commit re-enables the button and keeps
// the text as typed, spaces included. With EmptyText::taken an empty text is committed as is, and
// a successful commit ends the dialog with that text.
TEST_F(CommitTest, AFailedCommitKeepsTheDialogAndItsTextForAnotherTry)
{
    std::optional<std::optional<QString>> answer;
    recordInto(textDialog(&window, {.title = QStringLiteral("Void Expense?"),
                                    .initialText = QStringLiteral("Wrong entry"),
                                    .empty = EmptyText::taken,
                                    .commit = heldCommit()}),
               &answer);
    auto *confirm = find<QPushButton>("confirmButton");
    auto *field = find<AppInput>("dialogTextField");
    ASSERT_TRUE(confirm && field);
    field->setText(QStringLiteral("  Typed twice  "));

    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_FALSE(confirm->isEnabled()) << "held while the commit runs";
    // The signal is sent directly because a mouse click would not reach a disabled button.
    Q_EMIT confirm->clicked(); // a second click queued before it was held
    EXPECT_EQ(committed, std::vector<QString>{QStringLiteral("Typed twice")});
    // The commit fails; the dialog must stay open for another try.
    pending.complete(false);
    ASSERT_TRUE(qv::test::waitUntil([&] { return confirm->isEnabled(); }));
    EXPECT_FALSE(answer.has_value()) << "a failure leaves the dialog open";
    EXPECT_EQ(field->text(), "  Typed twice  ");

    field->setText(QString());
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The empty field is passed to the commit rather than being refused.
    EXPECT_EQ(committed.back(), QString()) << "an empty reason is taken";
    pending.complete(true);
    ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::optional<QString>(QString()));
    // Two commits in all: the blocked second click added none.
    EXPECT_EQ(committed.size(), 2u);
}

// With refusedInSnack, a blank field is refused with a snack bar on the window carrying the
// empty-field error, and nothing is shown under the field; the next non-blank text is trimmed and
// accepted.
TEST_F(CommitTest, AnEmptyTextRefusedInASnackBarKeepsTheDialog)
{
    std::optional<std::optional<QString>> answer;
    recordInto(textDialog(&window, {.title = QStringLiteral("Cancel Order?"),
                                    .emptyError = QStringLiteral("Please enter a reason"),
                                    .empty = EmptyText::refusedInSnack}),
               &answer);
    auto *confirm = find<QPushButton>("confirmButton");
    ASSERT_TRUE(confirm);
    find<AppInput>("dialogTextField")->setText(QStringLiteral("   "));
    QTest::mouseClick(confirm, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The blank confirm leaves the dialog open.
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(SnackBar::current(&window));
    EXPECT_EQ(SnackBar::current(&window)->text(), "Please enter a reason");
    EXPECT_EQ(find<AppInput>("dialogTextField")->errorText(), QString()) << "nothing under the field";
    find<AppInput>("dialogTextField")->setText(QStringLiteral(" Duplicate "));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::optional<QString>(QStringLiteral("Duplicate")));
}
