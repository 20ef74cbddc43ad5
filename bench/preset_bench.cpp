// The preset store and program changes: a full scan of a preset tree (bounded by its 2500 ms
// budget), and a program change as the audio thread runs it, file read included. Everything
// lives in a temporary home.
#include "bench/BenchHome.h"
#include "plugin/FloatPluginParameter.h"
#include "plugin/GenericPlugin.h"
#include "plugin/presets/PresetManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void writePreset(const std::string& path, int count) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(char(v >> (8 * i)));
    };
    out.write("QDsk", 4);
    word(2);
    word(uint32_t(count));
    for (int i = 0; i < count; ++i)
        word(0x3F000000); // 0.5
}

// folders x perFolder presets below root.
std::string makeTree(const std::string& name, int folders, int perFolder, int values) {
    std::string root = benchHome() + "/" + name + "/";
    for (int f = 0; f < folders; ++f)
        for (int p = 0; p < perFolder; ++p)
            writePreset(root + "Folder " + std::to_string(f) + "/Preset " + std::to_string(p) +
                            ".qmp",
                        values);
    return root;
}

void BM_ScanStore(benchmark::State& state) {
    int total = int(state.range(0));
    std::string root = makeTree("scan" + std::to_string(total), total / 100, 100, 4);
    PresetManager manager("", ".qmp");
    for (auto _ : state) {
        manager.initialize(root);
        benchmark::DoNotOptimize(manager.getFolderCount());
    }
    state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_ScanStore)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

class Engine : public GenericPlugin {
public:
    explicit Engine(int count) : GenericPlugin(1) {
        for (int i = 0; i < count; ++i) {
            parameters.push_back(std::make_unique<FloatPluginParameter>(this, "P"));
            parameters.back()->setLimits(0, 1, 0);
        }
        initialize("Bench", 256);
    }
    ~Engine() override { finalize(); }
    std::string getIdentifier() const override { return "QDsk"; }
    void createSharedObjects(const std::string& name) override {
        GenericPlugin::createSharedObjects(name);
        setPresetFileVersion(2);
    }
    std::vector<std::unique_ptr<FloatPluginParameter>> parameters;
};

// One program change as the decoder makes it: look-up, file read, every parameter set.
void BM_ProgramChange(benchmark::State& state) {
    int values = int(state.range(0));
    benchHome();
    Engine engine(values);
    std::string root = GenericPlugin::sPresetManager->getPath();
    for (int p = 0; p < 128; ++p)
        writePreset(root + "Bank/Preset " + std::to_string(1000 + p) + ".qmp", values);
    GenericPlugin::sPresetManager->initialize(root);
    int program = 0;
    for (auto _ : state) {
        engine.receiveProgramChange(0, program);
        program = (program + 1) % 128;
        state.PauseTiming();
        engine.process(nullptr, 0, nullptr, 0, 0); // drains the queued changes
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgramChange)->Arg(150)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
