/*
 * Tests Navigator's page stack: a home page under pushed pages. push gives a coroutine task that
 * ends with the value given to pop, and replace and replaceAll end the tasks of removed pages,
 * with a value or an invalid QVariant. Removed pages are deleted later and can no longer reach the
 * navigator through Navigator::of. record starts a task and stores its value, and settle runs
 * pending and deferred-delete events so a deleted page shows as null through QPointer.
 */
#include "support/await.h"
#include "widgets/navigator.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

using namespace qv::ui;

namespace {

// A label named after its text, so tests can tell pages apart by objectName.
QWidget *page(const QString &name)
{
    auto *label = new QLabel(name);
    label->setObjectName(name);
    return label;
}

// Runs `task` in the background and records its value once it ends.
template <typename T>
QCoro::Task<> record(QCoro::Task<T> task, std::optional<T> *out)
{
    *out = co_await task;
}

// processEvents does not deliver DeferredDelete events, so they are sent explicitly; popped and
// replaced pages are deleted this way.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(Navigator, PushShowsPageAndPopHandsItsResultToThePusher)
{
    Navigator navigator;
    navigator.setHome(page("home"));
    QPointer<QWidget> details = page("details");

    std::optional<QVariant> result;
    // depth counts pushed pages, not the home page, so one push gives 1.
    record(navigator.push(details), &result);
    EXPECT_EQ(navigator.top(), details.data());
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_TRUE(navigator.canPop());

    EXPECT_TRUE(navigator.pop(QStringLiteral("picked")));
    EXPECT_EQ(navigator.top()->objectName(), "home");
    // The pusher's value may arrive after pop returns, so the test waits for it.
    ASSERT_TRUE(qv::test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->toString(), "picked");
    settle();
    EXPECT_TRUE(details.isNull()) << "a popped page is deleted";
    EXPECT_FALSE(navigator.pop()) << "home is never popped";
}

TEST(Navigator, PushForReadsTheResultType)
{
    Navigator navigator;
    navigator.setHome(page("home"));
    std::optional<std::optional<int>> number;
    // pushFor<int> reads the popped QVariant as an int: pop(42) gives 42, and pop() with no value
    // gives nullopt.
    record(navigator.pushFor<int>(page("keypad")), &number);
    navigator.pop(42);
    ASSERT_TRUE(qv::test::waitUntil([&] { return number.has_value(); }));
    EXPECT_EQ(*number, 42);

    std::optional<std::optional<int>> nothing;
    record(navigator.pushFor<int>(page("keypad")), &nothing);
    navigator.pop();
    ASSERT_TRUE(qv::test::waitUntil([&] { return nothing.has_value(); }));
    EXPECT_EQ(*nothing, std::nullopt);
}

TEST(Navigator, ReplaceAndReplaceAllFinishTheRemovedPages)
{
    Navigator navigator;
    navigator.setHome(page("home"));
    std::optional<QVariant> first, second, third;
    record(navigator.push(page("form")), &first);
    // replace swaps the top page and ends the replaced page's task with the given value, so the
    // form's task ends with "saved".
    record(navigator.replace(page("receipt"), QStringLiteral("saved")), &second);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.top()->objectName(), "receipt");

    record(navigator.push(page("print")), &third);
    std::optional<QVariant> last;
    // replaceAll removes every pushed page, ending the receipt's and the print page's tasks with
    // an invalid QVariant, and leaves depth at 1.
    record(navigator.replaceAll(page("orders")), &last);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.top()->objectName(), "orders");
    ASSERT_TRUE(qv::test::waitUntil([&] { return first && second && third; }));
    EXPECT_EQ(first->toString(), "saved");
    EXPECT_FALSE(second->isValid());
    EXPECT_FALSE(third->isValid());

    // popToHome also ends the orders page's task.
    navigator.popToHome();
    EXPECT_EQ(navigator.top()->objectName(), "home");
    ASSERT_TRUE(qv::test::waitUntil([&] { return last.has_value(); }));
}

TEST(Navigator, NewHomeKeepsPagesPushedAboveIt)
{
    Navigator navigator;
    navigator.setHome(page("splash"));
    auto ignored = navigator.push(page("settings"));
    QPointer<QWidget> oldHome = navigator.home();
    // setHome swaps only the bottom page: the pushed settings page stays on top and the old home
    // is deleted on settle.
    navigator.setHome(page("login"));
    EXPECT_EQ(navigator.top()->objectName(), "settings");
    EXPECT_EQ(navigator.home()->objectName(), "login");
    settle();
    EXPECT_TRUE(oldHome.isNull());
    navigator.pop();
    EXPECT_EQ(navigator.top()->objectName(), "login");
}

TEST(Navigator, WaitingPushersResumeWhenTheNavigatorGoes)
{
    std::optional<QVariant> result;
    {
        Navigator navigator;
        navigator.setHome(page("home"));
        // Destroying the navigator ends the waiting task with an invalid QVariant.
        record(navigator.push(page("details")), &result);
    }
    ASSERT_TRUE(qv::test::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->isValid());
}

TEST(Navigator, OfFindsTheNavigatorAboveAPage)
{
    Navigator navigator;
    navigator.setHome(page("home"));
    auto *inner = new QLabel(navigator.home());
    EXPECT_EQ(Navigator::of(inner), &navigator);
    // A label outside any navigator gives nullptr.
    QLabel loose;
    EXPECT_EQ(Navigator::of(&loose), nullptr);
}

// A page let go waits for its deletion still a child of the navigator; what
// runs on in it meanwhile (a save that finishes) must not navigate.
TEST(Navigator, APageLetGoNoLongerReachesTheNavigator)
{
    Navigator navigator;
    navigator.setHome(page("home"));
    QPointer<QWidget> popped = page("popped");
    navigator.push(popped);
    auto *inner = new QLabel(popped);
    ASSERT_EQ(Navigator::of(inner), &navigator);
    // The popped page lives on until deferred deletion and stays a child of the navigator, yet
    // of() no longer reaches the navigator from inside it; a replaced home behaves the same way.
    navigator.pop();
    ASSERT_TRUE(popped);
    EXPECT_EQ(Navigator::of(inner), nullptr);
    QPointer<QWidget> oldHome = navigator.home();
    navigator.setHome(page("newHome"));
    ASSERT_TRUE(oldHome);
    EXPECT_EQ(Navigator::of(new QLabel(oldHome)), nullptr);
    EXPECT_EQ(Navigator::of(new QLabel(navigator.home())), &navigator);
    settle();
}
