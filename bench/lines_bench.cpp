// The anti-aliased rasteriser on the editor's window size: connection lines and a filled filter
// curve.

#include <benchmark/benchmark.h>

#include "gui/Bitmap.h"
#include "gui/offscreen/OffscreenBitmap.h"

namespace {

// Both benchmarks draw on this one bitmap. A width of 0 marks it as not yet set up, so sizing and
// the grey fill happen on the first call alone, and whatever is drawn stays for later runs.
gui::OffscreenBitmap& window() {
    static gui::OffscreenBitmap bitmap;
    if (bitmap.getWidth() == 0) {
        bitmap.resize(640, 513);
        bitmap.fillRect(bitmap.getRect(), gui::Color(40));
    }
    return bitmap;
}

void BM_DrawLine(benchmark::State& state) {
    gui::OffscreenBitmap& bitmap = window();
    // The argument counts half units, so Arg(2) draws at width 1 and Arg(6) at width 3.
    const float width = float(state.range(0)) / 2;
    int i = 0;
    for (auto _ : state) {
        // The start's y runs through 30 to 79 and the end's through 480 down to 411, so the slope
        // keeps changing and a pair recurs after 350 iterations.
        bitmap.drawLine(bitmap.getRect(), gui::Point(20, 30 + i % 50),
                        gui::Point(600, 480 - i % 70), gui::Color(255, 200, 0, 200), width);
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * 580); // columns
}

void BM_DrawSplineWithFills(benchmark::State& state) {
    gui::OffscreenBitmap& bitmap = window();
    gui::Cubic curve;
    curve.c0 = 80;
    curve.c1 = 0.4;
    curve.c2 = -0.002;
    curve.c3 = 0.000004;
    for (auto _ : state)
        bitmap.drawSpline(curve, gui::Rect(20, 20, 620, 220), gui::Point(0, 0),
                          gui::Color(255, 255, 255, 255), gui::Color(0, 0, 0, 0),
                          gui::Color(60, 120, 200, 128), 1.5f, gui::cAlongX);
    state.SetItemsProcessed(state.iterations() * 600);
}

} // namespace

BENCHMARK(BM_DrawLine)->Arg(2)->Arg(6);
BENCHMARK(BM_DrawSplineWithFills);
BENCHMARK_MAIN();
