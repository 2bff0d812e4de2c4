// Opening the unpaid list with 1,500 orders with a balance among 100,000 in
// one branch: from making the screen (its holders read anew) to the first
// paint of its cards in a 1280 by 800 window, offscreen. The counters give
// one wheel notch of scrolling (60 px, until painted; 60 frames a second
// leaves 16.7 ms) over the first 6,000 px and the resident memory with the
// list open.
#include "screen_open_support.h"
#include "screens/orders/unpaid_screen.h"

using namespace qv;

namespace {

std::unique_ptr<bench::CounterShop> shop;

void BM_UnpaidOpen(benchmark::State &state)
{
    bench::openAndScroll(
        state, *shop, QStringLiteral("unpaidEntry"), [] { return new ui::UnpaidScreen(*shop->container); },
        [](QWidget *screen) {
            auto *unpaid = static_cast<ui::UnpaidScreen *>(screen);
            return unpaid->customersLoaded() && unpaid->shownOrderIds().size() == bench::kUnpaidOrders;
        },
        6000);
}

} // namespace

BENCHMARK(BM_UnpaidOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return bench::runScreenBenchmarks(argc, argv, shop);
}
