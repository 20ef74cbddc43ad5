// A value label's text measured and rendered again after each change, as a display widget does.

#include <benchmark/benchmark.h>

#include "gui/FreeTypeText.h"
#include "gui/offscreen/OffscreenBitmap.h"

namespace {

void BM_RenderText(benchmark::State& state) {
    gui::FreeTypeText text(new gui::OffscreenBitmap());
    text.size = 9;
    int i = 0;
    for (auto _ : state) {
        text.text = (i++ % 2) ? "Feedback 63 %" : "Feedback 64 %";
        benchmark::DoNotOptimize(text.getBitmap());
    }
}

} // namespace

BENCHMARK(BM_RenderText);
BENCHMARK_MAIN();
