// One order search keystroke through the screen over 100,000 orders in one
// branch (screen_open_support.h's shop), in a 1280 by 800 window, offscreen:
// from the field's new text to the first paint of a card of its answer.
//   BM_SearchKeystroke/0: few hits, "qv-0999" (100 orders) to "qv-09999"
//   (ten orders, by order number);
//   BM_SearchKeystroke/1: many hits, "customer 1" (22,220 orders) to
//   "customer 12" (2,220 orders, by customer name; the newest 50 read).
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
constexpr Keystroke kKeystrokes[] = {{"qv-0999", "qv-09999"}, {"customer 1", "customer 12"}};

// Types `text` and waits until a card is painted once the list holds the
// new answer. A narrower answer keeps the cards it shares with the wider
// one, so "a card not there before" would never come.
double typeUntilShown(bench::PaintWatch &watch, ui::OrderSearchDelegate *search, const QString &text)
{
    const QStringList before = search->shownIds();
    watch.arm([search, before](QObject *o) {
        auto *card = qobject_cast<ui::OrderCard *>(o);
        return card && card->isVisible() && search->shownIds() != before;
    });
    QElapsedTimer clock;
    clock.start();
    search->field()->setText(text);
    bench::spinUntil([&] { return watch.painted(); }, "the answer was never painted");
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
    bench::PaintWatch watch;
    qint64 hits = 0;
    int built = 0;
    for (auto _ : state) {
        typeUntilShown(watch, search, QString::fromLatin1(keys.before));
        state.SetIterationTime(typeUntilShown(watch, search, QString::fromLatin1(keys.after)));
        hits = search->shownIds().size();
        built = search->builtCards();
    }
    state.counters["results_read"] = double(hits);
    state.counters["cards_built"] = double(built);
}

} // namespace

BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);

int main(int argc, char **argv)
{
    return bench::runScreenBenchmarks(argc, argv, shop);
}
