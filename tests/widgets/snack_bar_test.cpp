/*
 * Tests for SnackBar, the message bar shown at the foot of a window: its static show functions
 * keep one current bar per window, replace the bar already showing, hide it after a shared display
 * duration, and place it clear of fixed bottom bars and open dialogs. The fixture shows an 800×600
 * window for every test. Because setDisplayDuration changes a value every later bar uses, TearDown
 * puts it back to 4000 ms.
 */
#include "support/await.h"
#include "widgets/common_widgets.h"
#include "widgets/dialog_card.h"
#include "widgets/modal_overlay.h"
#include "widgets/snack_bar.h"
#include "widgets/style/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qv::ui;
using namespace std::chrono_literals;

class SnackBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
    }
    // Restores the duration a test may have shortened, since it is shared by every bar shown
    // afterwards.
    void TearDown() override { SnackBar::setDisplayDuration(4000ms); }

    QMainWindow window;
};

TEST_F(SnackBarTest, ShowsTextAtTheBottomForFourSeconds)
{
    EXPECT_EQ(SnackBar::displayDuration(), 4000ms);
    // showSuccess returns the bar it created, and that bar becomes the window's current one.
    auto *bar = SnackBar::showSuccess(&window, "Order marked as completed");
    EXPECT_EQ(SnackBar::current(&window), bar);
    EXPECT_EQ(bar->text(), "Order marked as completed");
    EXPECT_EQ(bar->background().rgba(), colors::green);
    EXPECT_TRUE(bar->isVisible());
    // A bar that is not floating spans the whole width and its bottom edge is the window's last
    // row, 599 for a 600-high window.
    EXPECT_EQ(bar->geometry().bottom(), window.height() - 1);
    EXPECT_EQ(bar->width(), window.width());
}

TEST_F(SnackBarTest, HidesAfterItsDuration)
{
    // 30 ms keeps the wait short; waitUntil polls until the window has no current bar.
    SnackBar::setDisplayDuration(30ms);
    SnackBar::showError(&window, "Failed to save order: disk full");
    ASSERT_NE(SnackBar::current(&window), nullptr);
    EXPECT_TRUE(qv::test::waitUntil([&] { return SnackBar::current(&window) == nullptr; }));
}

TEST_F(SnackBarTest, NewOneReplacesTheOneShowing)
{
    SnackBar::showInfo(&window, "Status updated");
    auto *second = SnackBar::showWarning(&window, "Please select a customer");
    EXPECT_EQ(SnackBar::current(&window), second);
    EXPECT_EQ(second->background().rgba(), colors::orange);
    // The replaced bar is deleted later, so deferred deletes are flushed before counting; exactly
    // one SnackBar child left shows the old one was deleted, not just hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChildren<SnackBar *>().size(), 1);
}

TEST_F(SnackBarTest, FloatingOneIsInsetAndFollowsTheWindow)
{
    // The third argument asks for a floating bar, inset from the window's edges instead of flush
    // with them.
    auto *bar = SnackBar::showError(&window, "Error: no network", true);
    EXPECT_TRUE(bar->isFloating());
    EXPECT_GT(bar->x(), 0);
    EXPECT_LT(bar->geometry().bottom(), window.height() - 1);
    // After growing to 1000×700 the floating bar must move with the window: still above the new
    // bottom edge, yet lower than the old height of 600.
    window.resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_LT(bar->geometry().bottom(), 700 - 1);
    EXPECT_GT(bar->geometry().bottom(), 600);
}

TEST_F(SnackBarTest, ActionRunsAndCloses)
{
    bool undone = false;
    // Shows a bar with an action button labelled Undo and a callback; clicking that button must
    // run the callback and close the bar, leaving no current one.
    auto *bar = SnackBar::show(&window, "Expense voided", QColor::fromRgba(colors::grey),
                               {false, "Undo", [&] { undone = true; }});
    auto *action = bar->findChild<QPushButton *>("snackBarAction");
    ASSERT_NE(action, nullptr);
    action->click();
    EXPECT_TRUE(undone);
    EXPECT_EQ(SnackBar::current(&window), nullptr);
}

TEST_F(SnackBarTest, AWarningIsReadableOnItsOrange)
{
    Theme::apply(false);
    // Relative luminance of a colour: each sRGB channel is linearised, then weighted; a contrast
    // ratio (lighter + 0.05) / (darker + 0.05) of at least 4.5 is the usual threshold for readable
    // normal text.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    auto *bar = SnackBar::showWarning(&window, "Printer not connected");
    // The text colour is read from the label's palette, where the bar sets it to suit its fill.
    const QColor text = bar->findChild<QLabel *>("snackBarText")->palette().color(QPalette::WindowText);
    const double lighter = std::max(luminance(text), luminance(bar->background()));
    const double darker = std::min(luminance(text), luminance(bar->background()));
    EXPECT_GE((lighter + 0.05) / (darker + 0.05), 4.5) << text.name().toStdString();
    // Only the warning's orange needs a darker text colour; an error bar must keep white text.
    auto *error = SnackBar::showError(&window, "Failed");
    EXPECT_EQ(error->findChild<QLabel *>("snackBarText")->palette().color(QPalette::WindowText), QColor(Qt::white))
        << "the other fills keep white text";
}

TEST_F(SnackBarTest, FloatsAboveAFixedBottomBarOrADialogsButtons)
{
    // A 120-pixel strip across the foot of the page, registered with keepSnackBarsClear so bars
    // are placed above it while it is shown.
    auto *page = new QWidget;
    window.setCentralWidget(page);
    auto *bottomBar = new QWidget(page);
    bottomBar->setGeometry(0, window.height() - 120, window.width(), 120);
    keepSnackBarsClear(bottomBar);
    bottomBar->show();
    QCoreApplication::processEvents();
    // The strip's top edge in window coordinates, 480 for a 600-high window; every bar, floating
    // or not, must end at or above it.
    const int barTop = bottomBar->mapTo(&window, QPoint(0, 0)).y();
    for (const bool floating : {true, false}) {
        auto *bar = SnackBar::showError(&window, "Please select at least one service.", floating);
        EXPECT_LE(bar->geometry().bottom(), barTop) << floating;
    }
    // Once the bar is gone, a snack bar sits at the bottom again.
    bottomBar->hide();
    auto *bar = SnackBar::showError(&window, "Saved", false);
    EXPECT_EQ(bar->geometry().bottom(), window.height() - 1);
}

// A message shown while a dialog or sheet is open never lies over its fields
// or buttons, nor takes their clicks: it stands under or over the dialog
// where the window has room, and otherwise lets clicks through.
TEST_F(SnackBarTest, AnOpenDialogKeepsItsFieldsAndTheirClicks)
{
    // Each case: a centred dialog or a bottom sheet, how many text fields it holds, and the window
    // height; many fields or a low window leave little or no room beside the dialog.
    struct Case {
        const char *name;
        ModalOverlay::Placement placement;
        int fields;     // the dialog's height grows with them
        int windowHeight;
    };
    for (const Case c : {Case{"short dialog", ModalOverlay::Placement::center, 2, 600},
                         Case{"short dialog, low window", ModalOverlay::Placement::center, 2, 330},
                         Case{"dialog as tall as the window", ModalOverlay::Placement::center, 12, 600},
                         Case{"sheet", ModalOverlay::Placement::bottom, 4, 600},
                         Case{"sheet as tall as it may be", ModalOverlay::Placement::bottom, 12, 600}}) {
        SCOPED_TRACE(c.name);
        window.resize(800, c.windowHeight);
        QCoreApplication::processEvents();
        auto *card = new DialogCard(QStringLiteral("testDialog"));
        card->addTitle(QStringLiteral("Add Branch"));
        std::vector<AppInput *> fields;
        for (int i = 0; i < c.fields; ++i)
            fields.push_back(card->addTextField(QStringLiteral("Field %1").arg(i), QStringLiteral("field%1").arg(i)));
        QPushButton *save = card->addAction(QStringLiteral("Save"), QStringLiteral("save"), DialogAction::confirm);
        auto *overlay = new ModalOverlay(&window, c.placement);
        overlay->setContent(card);
        // The task from exec is kept in `shown` so the overlay stays open while the checks run.
        auto shown = overlay->exec();
        QCoreApplication::processEvents();

        for (const bool floating : {false, true}) {
            // The bar is shown from the card itself, so it must find the card's window and still
            // keep clear of the card.
            SnackBar *bar = SnackBar::showError(card, QStringLiteral("Please enter a branch name"), floating);
            ASSERT_TRUE(bar);
            const QRect message = bar->geometry();
            const QRect dialog(card->mapTo(&window, QPoint(0, 0)), card->size());
            // Wherever it is placed, the message must lie wholly inside the window.
            EXPECT_TRUE(window.rect().contains(message));
            if (message.intersects(dialog)) {
                EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents))
                    << "over the dialog only where it lets clicks through";
            }
            // A click on each field and on the button reaches it.
            std::vector<QWidget *> targets{save};
            for (AppInput *field : fields)
                targets.push_back(field->lineEdit());
            for (QWidget *target : targets) {
                const QPoint middle = target->mapTo(&window, target->rect().center());
                // Where the dialog's own parts leave it in sight: a window
                // lower than the dialog cuts fields off, snack bar or not.
                QRect inSight(target->mapTo(&window, QPoint(0, 0)), target->size());
                // Clips the target's rectangle by every ancestor's rectangle up to the window, so
                // a field already cut off by a short window is skipped rather than failed.
                for (QWidget *up = target->parentWidget(); up && up != &window; up = up->parentWidget())
                    inSight &= QRect(up->mapTo(&window, QPoint(0, 0)), up->size());
                if (!inSight.contains(middle))
                    continue;
                // childAt returns the topmost widget under the point; a bar that took clicks there
                // would be returned instead of the target or one of its children.
                QWidget *hit = window.childAt(middle);
                EXPECT_TRUE(hit == target || target->isAncestorOf(hit))
                    << target->objectName().toStdString() << " is under " << (hit ? hit->objectName().toStdString() : "nothing");
            }
        }
        // Closes and deletes the dialog, then dismisses any bar still showing, so the next case
        // starts with an empty window.
        overlay->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (auto *bar = SnackBar::current(&window))
            bar->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
