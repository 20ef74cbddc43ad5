// The product editor on the offscreen user interface with the built skins. The goals we hold it
// to: opening through initialize plus the first full paint under 50 ms;
// a knob drag step to its repainted rectangle under 1 ms; an open editor holding under 12 MB of
// heap (the skins decode to about 2.4 MB, the window picture is 1.3 MB), shown as heap_bytes.

#include "BenchHome.h"

#include "editor/DuskvaleInterface.h"
#include "editor/PluginInterfaceFactory.h"
#include "engine/DuskvalePlugin.h"
#include "foundation/System.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "plugin/GenericPluginSettings.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

#ifndef DUSKVALE_BUNDLE
#error "DUSKVALE_BUNDLE names the built bundle"
#endif

namespace {

// Applies every edit at once, as the host does.
class ApplyingHost : public GenericPluginInterface::InterfaceListener {
public:
    explicit ApplyingHost(GenericPlugin* plugin) : plugin(plugin) {}
    void controlChange(int index, float value) override {
        plugin->getParameter(index)->setValue(value, cParameterChangeFromHost);
    }

private:
    GenericPlugin* plugin;
};

struct Session {
    Session() {
        benchHome();
        static const std::string bundle = DUSKVALE_BUNDLE;
        registerModuleInstance(const_cast<char*>(bundle.c_str()));
        engine = std::make_unique<DuskvalePlugin>();
        host = std::make_unique<ApplyingHost>(engine.get());
        GenericPlugin::sSettings->showWelcomeHint = false;
    }
    GenericPluginInterface* open(gui::OffscreenInterface*& ui) {
        ui = new gui::OffscreenInterface(gui::Rect(0, 0, 640, 513));
        return createPluginInterfaceInstance(ui, engine.get(), host.get());
    }

    std::unique_ptr<DuskvalePlugin> engine;
    std::unique_ptr<ApplyingHost> host;
};

Session& session() {
    static Session s;
    return s;
}

void editorOpen(benchmark::State& state) {
    Session& s = session();
    for (auto _ : state) {
        gui::OffscreenInterface* ui = nullptr;
        std::unique_ptr<GenericPluginInterface> editor(s.open(ui));
        benchmark::DoNotOptimize(ui->render());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(editorOpen)->Unit(benchmark::kMillisecond);

void editorKnobDragStep(benchmark::State& state) {
    Session& s = session();
    gui::OffscreenInterface* ui = nullptr;
    std::unique_ptr<GenericPluginInterface> editor(s.open(ui));
    ui->render();
    const gui::Point knob(89, 68); // the left feedback
    ui->injectMouseDown(knob);
    ui->injectMouseDrag(gui::Point(knob.x, knob.y - 3));
    int y = knob.y - 3;
    int direction = -1;
    for (auto _ : state) {
        if (y < knob.y - 60 || y > knob.y + 60)
            direction = -direction;
        y += direction;
        ui->injectMouseDrag(gui::Point(knob.x, y));
        benchmark::DoNotOptimize(ui->render());
    }
    ui->injectMouseUp(gui::Point(knob.x, y));
}
BENCHMARK(editorKnobDragStep)->Unit(benchmark::kMicrosecond);

void editorHeap(benchmark::State& state) {
    Session& s = session();
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        gui::OffscreenInterface* ui = nullptr;
        std::unique_ptr<GenericPluginInterface> editor(s.open(ui));
        ui->render();
        held = mallinfo2().uordblks - before;
        editor.reset();
    }
    state.counters["heap_bytes"] = double(held);
}
BENCHMARK(editorHeap)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
