// Opening the delivery board with 400 open deliveries among 100,000 orders
// in one branch: from making the screen (its holders read anew) to the
// first paint of its cards in a 1280 by 800 window, offscreen. The counters
// give one wheel notch of scrolling (60 px, until painted; 60 frames a
// second leaves 16.7 ms) over the first 6,000 px and the resident memory
// with the board open.
#include "screen_open_support.h"
#include "screens/orders/delivery_screen.h"

using namespace qv;

namespace {

std::unique_ptr<bench::CounterShop> shop;

void BM_DeliveryOpen(benchmark::State &state)
{
    bench::openAndScroll(
        state, *shop, QStringLiteral("deliveryCard"), [] { return new ui::DeliveryScreen(*shop->container, true); },
        [](QWidget *screen) {
            return static_cast<ui::DeliveryScreen *>(screen)->shownOrderIds(0).size() == bench::kOpenDeliveries;
        },
        6000);
}

} // namespace

BENCHMARK(BM_DeliveryOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return bench::runScreenBenchmarks(argc, argv, shop);
}
