// One order search keystroke through the screen over 100,000 orders in one
// branch (screen_open_support.h's shop), in a 1280 by 800 window, offscreen:
// from the field's new text to the window painted with its answer.
//   BM_SearchKeystroke/0: few hits, "qv-0998" (100 orders) to "qv-09989"
//   (ten orders, by order number; not the newest, which the list shows
//   before any text);
//   BM_SearchKeystroke/1: many hits, "customer 1" (22,220 orders) to
//   "customer 12" (2,220 orders, by customer name; the newest 50 read);
//   BM_SearchKeystroke/2 and /3: the same two widened, a character taken
//   back ("qv-09989" to "qv-0998", "customer 12" to "customer 1").
// Each iteration first shows the shorter text's answer (not timed).
#include "screen_open_support.h"
#include "screens/orders/order_cards.h"
#include "screens/orders/order_list_screen.h"

#include <QLineEdit>
#include <QPointer>

using namespace qv;

namespace {

std::unique_ptr<bench::CounterShop> shop;

struct Keystroke {
    const char *before;
    const char *after;
};
constexpr Keystroke kKeystrokes[] = {{"qv-0998", "qv-09989"},
                                     {"customer 1", "customer 12"},
                                     {"qv-09989", "qv-0998"},
                                     {"customer 12", "customer 1"}};

// Types `text`, waits until the list holds the new answer, lets the
// screen finish that turn (its first cards built) and paints the window.
// A narrower answer keeps the cards it shares with the wider one, which
// Qt may not repaint, so the paint is forced rather than watched for.
double typeUntilShown(QWidget *window, ui::OrderSearchDelegate *search, const QString &text)
{
    const QStringList before = search->shownIds();
    QElapsedTimer clock;
    clock.start();
    search->field()->setText(text);
    bench::spinUntil([&] { return search->shownIds() != before; }, "the answer was never listed");
    QCoreApplication::processEvents();
    window->repaint();
    return double(clock.nsecsElapsed()) / 1e9;
}

void BM_SearchKeystroke(benchmark::State &state)
{
    const Keystroke keys = kKeystrokes[state.range(0)];
    ui::Navigator window;
    window.resize(1280, 800);
    window.show();
    auto *search = new ui::OrderSearchDelegate(*shop->container, [](const QString &) {});
    window.setHome(search);
    bench::spinUntil([&] { return !search->shownIds().isEmpty(); }, "the search never listed the orders");
    qint64 hits = 0;
    int built = 0;
    for (auto _ : state) {
        typeUntilShown(&window, search, QString::fromLatin1(keys.before));
        state.SetIterationTime(typeUntilShown(&window, search, QString::fromLatin1(keys.after)));
        hits = search->shownIds().size();
        built = search->builtCards();
    }
    state.counters["results_read"] = double(hits);
    state.counters["cards_built"] = double(built);
}

} // namespace

BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);

int main(int argc, char **argv)
{
    return bench::runScreenBenchmarks(argc, argv, shop);
}
