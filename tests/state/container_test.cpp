/*
 * Tests of the provider container: holders are built on demand through Ref, cached while something
 * listens, rebuilt when a watched holder changes or on invalidate, and disposed a turn after their
 * last listener goes unless kept alive. Future holders are checked through their AsyncValue
 * states, using Completer gates that each test completes by hand and qv::test helpers that pump
 * the Qt event loop. Trigger tests cover rebuilds driven by Qt signals and by callback
 * subscriptions. The last tests cover notifier holders, overrides and AsyncValue::when. Each test
 * builds its own container and providers on its stack, so no state carries between tests.
 */
#include "core/state/state.h"
#include "support/await.h"
#include "table_notices.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv::state;

namespace {

// Pumps one turn of the event loop, then delivers pending deferred deletes too; tests call it
// before checking contains() after a holder loses its last listener.
void settle()
{
    // Disposal runs at the next event-loop turn.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Stays suspended until the test completes the gate, so a future holder stays loading until then.
// The gate is passed by value while the test completes its own copy, so the tests rely on copies
// sharing one completion.
QCoro::Task<int> valueWhenReady(Completer<int> gate)
{
    co_return co_await gate;
}

// Ignores the value the gate delivers; completing the gate makes the task throw, and the container
// must turn that into an error state carrying `message`.
QCoro::Task<int> failWhenReady(Completer<int> gate, QString message)
{
    co_await gate;
    throw std::runtime_error(message.toStdString());
}

// The smallest StateNotifier for the notifier-holder test. increment goes through setState, so
// listeners see each step.
class Counter : public StateNotifier<int> {
public:
    explicit Counter(int start)
        : StateNotifier<int>(start)
    {
    }
    void increment() { setState(state() + 1); }
};

} // namespace

// builds starts at 0, so the first build returns 40 + 1 = 41 and the rebuild after invalidate
// returns 40 + 2 = 42.
TEST(StateContainer, ComputesOnceWhileHeldAndRecomputesAfterInvalidate)
{
    ProviderContainer container;
    int builds = 0;
    Provider<int> answer{"answer", [&builds](Ref) { return 40 + ++builds; }};

    // The listener keeps the holder alive between reads and makes invalidate rebuild straight away
    // rather than on the next read.
    auto subscription = container.listen(answer, [](int) {});
    EXPECT_EQ(container.read(answer), 41);
    EXPECT_EQ(container.read(answer), 41);
    EXPECT_EQ(builds, 1);

    container.invalidate(answer);
    EXPECT_EQ(builds, 2) << "a listened holder builds again at once";
    EXPECT_EQ(container.read(answer), 42);
}

TEST(StateContainer, WatchRecomputesDependentsAndNotifiesListeners)
{
    ProviderContainer container;
    StateProvider<int> base{"base", [](Ref) { return 1; }};
    int doubledBuilds = 0;
    Provider<int> doubled{"doubled", [&](Ref ref) {
                              ++doubledBuilds;
                              return ref.watch(base) * 2;
                          }};

    std::vector<int> seen;
    // Passing true delivers the current value at once, which is where the leading 2 (1 * 2) in
    // `seen` comes from.
    auto subscription = container.listen(doubled, [&](int v) { seen.push_back(v); }, true);
    container.notifier(base)->setState(5);
    container.notifier(base)->setState(5); // same value: no news
    container.notifier(base)->setState(7);

    EXPECT_EQ(seen, (std::vector<int>{2, 10, 14}));
    // Three builds: 1 * 2, 5 * 2 and 7 * 2. The repeated setState(5) causes neither a rebuild nor
    // a callback.
    EXPECT_EQ(doubledBuilds, 3);
}

// source feeds left and right, which both feed `both`. After setState(2), left and right must both
// be rebuilt before `both`, so its listener sees 20/200 once and never 20/100 or 10/200. The
// initial 10/100 is not delivered because listen is called without the immediate flag.
TEST(StateContainer, DiamondDependentsSeeOneConsistentValue)
{
    ProviderContainer container;
    StateProvider<int> source{"source", [](Ref) { return 1; }};
    Provider<int> left{"left", [&](Ref ref) { return ref.watch(source) * 10; }};
    Provider<int> right{"right", [&](Ref ref) { return ref.watch(source) * 100; }};
    Provider<QString> both{"both", [&](Ref ref) {
                               return QString::number(ref.watch(left)) + "/" + QString::number(ref.watch(right));
                           }};

    QStringList seen;
    auto subscription = container.listen(both, [&](const QString &v) { seen << v; });
    container.notifier(source)->setState(2);

    EXPECT_EQ(seen, QStringList{"20/200"}) << "no half-updated value reaches listeners";
}

TEST(StateContainer, ListenCallbacksStopAfterClose)
{
    ProviderContainer container;
    StateProvider<int> value{"value", [](Ref) { return 0; }};
    int calls = 0;
    auto subscription = container.listen(value, [&](int) { ++calls; });
    auto *controller = container.notifier(value);
    controller->setState(1);
    // close() stops delivery even though the holder still exists, so only setState(1) counts.
    subscription.close();
    controller->setState(2);
    EXPECT_EQ(calls, 1);
}

// Each key gets its own cached holder, named after the family with the key in parentheses.
// KeepAlive keeps them across plain reads. Invalidating the family itself drops every key, so
// rereading Ana and Ben takes builds from 2 to 4.
TEST(StateContainer, FamilyKeepsOneHolderPerKey)
{
    ProviderContainer container;
    int builds = 0;
    ProviderFamily<QString, QString> greeting{"greeting", [&builds](Ref, QString name) {
                                                  ++builds;
                                                  return "Hello " + name;
                                              },
                                              Lifetime::KeepAlive};

    EXPECT_EQ(container.read(greeting("Ana")), "Hello Ana");
    EXPECT_EQ(container.read(greeting("Ben")), "Hello Ben");
    EXPECT_EQ(container.read(greeting("Ana")), "Hello Ana");
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(container.contains(greeting("Ana")));
    EXPECT_EQ(greeting("Ana").name(), "greeting(Ana)");

    container.invalidate(greeting);
    EXPECT_EQ(container.read(greeting("Ana")), "Hello Ana");
    EXPECT_EQ(container.read(greeting("Ben")), "Hello Ben");
    EXPECT_EQ(builds, 4);
}

// shared stays alive only because screenData watches it and screenData is listened. Closing the
// subscription and settling disposes both and runs shared's onDispose callback once. The KeepAlive
// holder survives although it was only read.
TEST(StateContainer, UnwatchedHoldersAreDisposedButKeepAliveOnesStay)
{
    ProviderContainer container;
    int disposed = 0;
    Provider<int> shared{"shared", [&disposed](Ref ref) {
                             ref.onDispose([&disposed] { ++disposed; });
                             return 1;
                         }};
    Provider<int> screenData{"screenData", [&](Ref ref) { return ref.watch(shared) + 1; }};
    Provider<int> kept{"kept", [](Ref) { return 3; }, Lifetime::KeepAlive};

    auto subscription = container.listen(screenData, [](int) {});
    container.read(kept);
    settle();
    EXPECT_TRUE(container.contains(screenData));
    EXPECT_TRUE(container.contains(shared)) << "watched by a listened holder";

    subscription.close();
    settle();
    EXPECT_FALSE(container.contains(screenData));
    EXPECT_FALSE(container.contains(shared)) << "disposal reaches what it watched";
    EXPECT_EQ(disposed, 1);
    EXPECT_TRUE(container.contains(kept));
}

// A read without a listener keeps the holder until the turn ends. Two reads in the same turn share
// build 1; after settle the holder is gone, so the next read builds again and gets 2.
TEST(StateContainer, ReadOnlyUseIsDisposedAtTheNextTurn)
{
    ProviderContainer container;
    int builds = 0;
    Provider<int> value{"value", [&builds](Ref) { return ++builds; }};
    EXPECT_EQ(container.read(value), 1);
    EXPECT_EQ(container.read(value), 1);
    settle();
    EXPECT_FALSE(container.contains(value));
    EXPECT_EQ(container.read(value), 2);
}

TEST(StateContainer, FailingBuildRethrowsOnRead)
{
    ProviderContainer container;
    // The exception thrown inside the build leaves read() with its type intact.
    Provider<int> broken{"broken", [](Ref) -> int { throw std::runtime_error("no data"); }};
    EXPECT_THROW(container.read(broken), std::runtime_error);
}

TEST(StateContainer, CyclesFailInsteadOfRecursing)
{
    ProviderContainer container;
    // `second` is filled in after both providers exist, because first's build must name `other`
    // before it is declared. The container has to detect first -> other -> first and throw
    // logic_error instead of recursing.
    const Provider<int> *second = nullptr;
    Provider<int> first{"first", [&second](Ref ref) { return ref.watch(*second); }};
    Provider<int> other{"other", [&first](Ref ref) { return ref.watch(first); }};
    second = &other;
    EXPECT_THROW(container.read(first), std::logic_error);
}

TEST(StateContainer, SubscriptionOutlivingContainerIsHarmless)
{
    // The container and provider die at the end of the inner block. Closing the subscription
    // afterwards must still work and leave it inactive.
    Subscription subscription;
    {
        ProviderContainer container;
        Provider<int> value{"value", [](Ref) { return 1; }};
        subscription = container.listen(value, [](int) {});
    }
    subscription.close();
    EXPECT_FALSE(subscription.active());
}

TEST(StateFuture, LoadsThenHoldsDataOrError)
{
    ProviderContainer container;
    std::vector<Completer<int>> gates;
    FutureProvider<int> number{"number", [&gates](Ref) {
                                   gates.emplace_back();
                                   return valueWhenReady(gates.back());
                               }};
    std::vector<AsyncValue<int>> seen;
    auto subscription = container.listen(number, [&](const AsyncValue<int> &v) { seen.push_back(v); }, true);
    // With the immediate flag, the first delivery is loading with no value yet.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].isLoading());
    EXPECT_FALSE(seen[0].hasValue());

    // The completed value reaches the holder through the event loop, hence the waitUntil.
    gates[0].complete(7);
    ASSERT_TRUE(qv::test::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_TRUE(seen[1].isData());
    EXPECT_EQ(seen[1].value(), 7);
    // A year of rows is read as cheaply as one.
    EXPECT_EQ(container.read(number).sharedValue(), seen[1].sharedValue()) << "a read shares the value";

    // invalidate delivers the refreshing state synchronously, so three entries are there without
    // waiting. The rebuild also pushed a second gate, gates[1].
    container.invalidate(number);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[2].isRefreshing()) << "reloading keeps the last value";
    EXPECT_EQ(seen[2].sharedValue(), seen[1].sharedValue()) << "itself, not a copy";

    gates[1].complete(8);
    ASSERT_TRUE(qv::test::waitUntil([&] { return seen.size() == 4; }));
    EXPECT_TRUE(seen[3].isData());
    EXPECT_EQ(seen[3].value(), 8);
}

TEST(StateFuture, FailureBecomesErrorStateWithMessage)
{
    ProviderContainer container;
    std::vector<Completer<int>> gates;
    FutureProvider<int> number{"number", [&gates](Ref) {
                                   gates.emplace_back();
                                   return failWhenReady(gates.back(), "Network down");
                               }};
    auto subscription = container.listen(number, [](const AsyncValue<int> &) {});
    gates[0].complete(0);
    // The failure arrives through the event loop. After that, errorMessage carries the exception's
    // text, and future() rethrows the original exception type.
    ASSERT_TRUE(qv::test::waitUntil([&] { return container.read(number).hasError(); }));
    const auto value = container.read(number);
    EXPECT_EQ(value.errorMessage(), "Network down");
    EXPECT_FALSE(value.isLoading());
    EXPECT_THROW(qv::test::await(container.future(number)), std::runtime_error);
}

// invalidate right after listen starts a second build on gates[1]. The older task on gates[0] is
// completed last, and its result must be dropped. Five event-loop turns give it time to resume
// before the check.
TEST(StateFuture, StaleResultNeverOverwritesNewerOne)
{
    ProviderContainer container;
    std::vector<Completer<int>> gates;
    FutureProvider<int> number{"number", [&gates](Ref) {
                                   gates.emplace_back();
                                   return valueWhenReady(gates.back());
                               }};
    auto subscription = container.listen(number, [](const AsyncValue<int> &) {});
    container.invalidate(number);
    ASSERT_EQ(gates.size(), 2u);

    gates[1].complete(2); // the newer build finishes first
    ASSERT_TRUE(qv::test::waitUntil([&] { return container.read(number).isData(); }));
    gates[0].complete(1);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(container.read(number).value(), 2);
}

// The subscription ends at the closing brace, so after settle the holder is gone while gates[0] is
// still pending. Completing it later must not bring the holder back.
TEST(StateFuture, ResultOfDisposedHolderIsDropped)
{
    ProviderContainer container;
    std::vector<Completer<int>> gates;
    FutureProvider<int> number{"number", [&gates](Ref) {
                                   gates.emplace_back();
                                   return valueWhenReady(gates.back());
                               }};
    {
        auto subscription = container.listen(number, [](const AsyncValue<int> &) {});
    }
    settle();
    EXPECT_FALSE(container.contains(number));
    gates[0].complete(5);
    settle();
    EXPECT_FALSE(container.contains(number));
}

// future() is asked for with no listener. Destroying the container while the task waits must end
// it with DisposedError. The gate is then completed and settled so the suspended build can run on
// after the container is gone.
TEST(StateFuture, WaitEndsWithDisposedErrorWhenTheContainerGoesFirst)
{
    auto container = std::make_unique<ProviderContainer>();
    Completer<int> gate;
    FutureProvider<int> number{"number", [&gate](Ref) { return valueWhenReady(gate); }};
    QCoro::Task<int> waiting = container->future(number);
    container.reset();
    EXPECT_THROW(qv::test::await(std::move(waiting)), DisposedError);
    gate.complete(1);
    settle();
}

// A coroutine that finishes without suspending yields data at once, so read() never sees a loading
// phase.
TEST(StateFuture, SynchronousResultSkipsLoading)
{
    ProviderContainer container;
    FutureProvider<int> ready{"ready", [](Ref) -> QCoro::Task<int> { co_return 3; }};
    auto subscription = container.listen(ready, [](const AsyncValue<int> &) {});
    EXPECT_TRUE(container.read(ready).isData());
    EXPECT_EQ(qv::test::await(container.future(ready)), 3);
}

TEST(StateFuture, WatchFutureChainsAsyncHolders)
{
    ProviderContainer container;
    StateProvider<int> business{"business", [](Ref) { return 1; }};
    std::vector<Completer<int>> gates;
    FutureProvider<int> rows{"rows", [&](Ref ref) {
                                 ref.watch(business);
                                 gates.emplace_back();
                                 return valueWhenReady(gates.back());
                             }};
    // The real work happens in an inner coroutine that takes ref and rows as parameters.
    // Parameters are copied into the coroutine frame, whereas the captures of this lambda would
    // not outlive its first suspension.
    FutureProvider<QString> summary{"summary", [&](Ref ref) -> QCoro::Task<QString> {
                                        return [](Ref ref, const FutureProvider<int> *rows) -> QCoro::Task<QString> {
                                            const int count = co_await ref.watchFuture(*rows);
                                            co_return QString::number(count) + " rows";
                                        }(ref, &rows);
                                    }};
    auto subscription = container.listen(summary, [](const AsyncValue<QString> &) {});
    // gates.back() is the gate of rows' only build so far; completing it with 4 must produce "4
    // rows".
    gates.back().complete(4);
    ASSERT_TRUE(qv::test::waitUntil([&] { return container.read(summary).isData(); }));
    EXPECT_EQ(container.read(summary).value(), "4 rows");

    // setState rebuilds rows, which pushes a new gate. Completing that gate with 9 must flow
    // through to summary.
    container.notifier(business)->setState(2);
    gates.back().complete(9);
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return container.read(summary).isData() && container.read(summary).value() == "9 rows"; }));
}

TEST(StateTrigger, HolderRunsAgainOnTableNoticesItReads)
{
    ProviderContainer container;
    TableNotices notices;
    int builds = 0;
    // The filter lets only notices that include "branches" rebuild, so announcing "orders" alone
    // leaves builds at 1.
    Provider<int> branchCount{"branchCount", [&](Ref ref) {
                                  ref.rebuildOn(&notices, &TableNotices::tablesUpdated,
                                                [](const QSet<QString> &tables) { return tables.contains("branches"); });
                                  return ++builds;
                              }};
    auto subscription = container.listen(branchCount, [](int) {});
    notices.announce({"orders"});
    EXPECT_EQ(builds, 1);
    notices.announce({"orders", "branches"});
    EXPECT_EQ(builds, 2);

    Trigger trigger;
    // This holder shares the builds counter: its first build gives 3, firing the trigger gives 4,
    // and after disposal its signal connection no longer rebuilds.
    Provider<int> plain{"plain", [&](Ref ref) {
                            ref.rebuildOn(&trigger, &Trigger::fired);
                            return ++builds;
                        }};
    auto second = container.listen(plain, [](int) {});
    trigger.fire();
    EXPECT_EQ(builds, 4);

    second.close();
    settle();
    trigger.fire(); // disposed: nothing runs
    EXPECT_EQ(builds, 4);
}

TEST(StateTrigger, CallbackSubscriptionEndsWithTheBuild)
{
    ProviderContainer container;
    std::vector<std::function<void()>> callbacks;
    int unsubscribed = 0;
    int builds = 0;
    Provider<int> value{"value", [&](Ref ref) {
                            // rebuildWhen passes in a callback that asks for a rebuild and takes
                            // back an unsubscribe function. When the holder rebuilds, the old
                            // build's unsubscribe runs.
                            ref.rebuildWhen([&](std::function<void()> callback) {
                                callbacks.push_back(callback);
                                return std::function<void()>([&] { ++unsubscribed; });
                            });
                            return ++builds;
                        }};
    auto subscription = container.listen(value, [](int) {});
    // Only one callback exists here. Calling it rebuilds (builds 2) and runs the first build's
    // unsubscribe once. The rebuild pushes a second callback, so front() below is the first
    // build's stale one.
    callbacks.back()();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(unsubscribed, 1);
    callbacks.front()(); // from the replaced build: ignored
    EXPECT_EQ(builds, 2);
}

TEST(StateNotifierHolder, ExposesStateAndNotifier)
{
    ProviderContainer container;
    StateProvider<int> step{"step", [](Ref) { return 5; }};
    // Counter starts from step's value, 5. Listeners of a NotifierProvider get the state value,
    // and without the immediate flag they see only 6 and 7.
    NotifierProvider<Counter> counter{"counter", [&](Ref ref) { return std::make_unique<Counter>(ref.read(step)); }};

    std::vector<int> seen;
    auto subscription = container.listen(counter, [&](int v) { seen.push_back(v); });
    EXPECT_EQ(container.read(counter), 5);
    container.notifier(counter)->increment();
    container.notifier(counter)->increment();
    EXPECT_EQ(seen, (std::vector<int>{6, 7}));
}

TEST(StateNotifierHolder, OverrideReplacesTheBuild)
{
    ProviderContainer container;
    Provider<QString> database{"database", [](Ref) { return QString("real"); }};
    // The override is registered before the first read, so the replacement's build runs instead of
    // the original's.
    container.overrideWith(database, Provider<QString>{"database", [](Ref) { return QString("fake"); }});
    EXPECT_EQ(container.read(database), "fake");
}

TEST(StateAsyncValue, WhenPicksTheRightCase)
{
    // when takes data, error and loading handlers. A loading value that keeps a previous value
    // picks the data handler (3). An error picks the error handler even when it holds a previous
    // value.
    auto pick = [](const AsyncValue<int> &v) {
        return v.when([](int x) { return QString::number(x); },
                      [](const std::exception_ptr &e) { return "Error: " + errorText(e); },
                      [] { return QString("loading"); });
    };
    EXPECT_EQ(pick(AsyncValue<int>()), "loading");
    EXPECT_EQ(pick(AsyncValue<int>::data(3)), "3");
    EXPECT_EQ(pick(AsyncValue<int>::loading(3)), "3");
    EXPECT_EQ(pick(AsyncValue<int>::error(std::make_exception_ptr(std::runtime_error("x")), 3)), "Error: x");
    EXPECT_EQ(AsyncValue<int>::data(2).map([](int x) { return x * 2; }).value(), 4);
}
