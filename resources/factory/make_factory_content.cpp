// Writes the factory content of the bundle from its readable sources, through a plug-in
// instance, so that the files hold exactly what the plug-in itself would save:
//   FactoryPresets/Default Setting.qmp     every parameter at its default
//   FactoryPresets/<folder>/<name>.qmp     from presets/<folder>/<name>.txt
//   ApplicationData/Component Presets/<store>/<name><extension>
//                                          from components/<store>/<name>.txt
//   MidiControllerMap.qmm                  from midi/MidiControllerMap.txt
// Usage: make_factory_content SOURCE_FOLDER RESOURCES_FOLDER. Any source that cannot be
// resolved exactly fails the run with its file and line.

#include "engine/DuskvalePlugin.h"
#include "plugin/midi/ControllerMapping.h"
#include "plugin/presets/ParameterCollection.h"
#include "plugin/presets/Preset.h"
#include "resources/factory/FactorySource.h"
#include "resources/factory/GeneratorSandbox.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const cDefaultPresetName = "Default Setting";
const char* const cSourceExtension = ".txt";

// Binary mode keeps the bytes as they stand, line ends included. A file that cannot be opened
// throws, while an empty one gives an empty string.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source files below a folder, in a fixed order.
std::vector<fs::path> sourcesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    // A missing folder counts as one without sources, so a tree that lacks presets or components
    // still runs.
    if (!fs::is_directory(folder))
        return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == cSourceExtension)
            files.push_back(entry.path());
    // Directory iteration has no specified order. Sorting makes each run process the same sources
    // in the same sequence, and so stop at the same first error.
    std::sort(files.begin(), files.end());
    return files;
}

void setToDefaults(const std::vector<AbstractPluginParameter*>& parameters) {
    for (AbstractPluginParameter* p : parameters)
        p->setToDefault();
}

// The parent folders are made first because main has removed the output trees and the sources may
// lie in subfolders. A failed save throws, which ends the whole run.
void save(const ParameterCollection& collection, const fs::path& path, int version) {
    fs::create_directories(path.parent_path());
    Preset preset(path.string());
    if (!collection.savePreset(&preset, version))
        throw std::runtime_error("cannot write " + path.string());
}

// The pointers stay in the collection's index order and are borrowed, so they may be used only
// while the plug-in lives.
std::vector<AbstractPluginParameter*> parametersOf(const ParameterCollection& collection) {
    std::vector<AbstractPluginParameter*> result;
    for (int i = 0; i < collection.getNumParameters(); ++i)
        result.push_back(collection.getParameter(i));
    return result;
}

// A source applied over the defaults of the parameters it may name.
void applySource(const fs::path& source, const std::vector<AbstractPluginParameter*>& parameters) {
    // The text is parsed in full before any parameter changes, so a source that is rejected leaves
    // the values as they were.
    std::vector<factory::Assignment> assignments =
        factory::readPresetSource(readText(source), source.string(), parameters);
    // All sources share one plug-in instance. Without this reset, a parameter that a source leaves
    // out would keep the value set by the source before it.
    setToDefaults(parameters);
    for (const factory::Assignment& a : assignments)
        a.parameter->setValue(a.value, 0);
}

// Saves the defaults first, then each source through the same parameters. The count returned
// covers the sources only, without the default preset.
int writePresets(DuskvalePlugin& plugin, const fs::path& sources, const fs::path& out) {
    const ParameterCollection& all = plugin.getParameters();
    const std::vector<AbstractPluginParameter*> parameters = parametersOf(all);
    setToDefaults(parameters);
    save(all, out / (std::string(cDefaultPresetName) + ".qmp"), DuskvalePlugin::cPresetFileVersion);
    // Names must be unique across all folders, since only the stem is compared: Bass/Pad.txt and
    // Lead/Pad.txt would clash. Seeding the set keeps a source from taking the default preset's
    // name.
    std::set<std::string> names{cDefaultPresetName};
    int count = 0;
    for (const fs::path& source : sourcesBelow(sources)) {
        std::string name = source.stem().string();
        if (!names.insert(name).second)
            throw factory::SourceError(source.string() + ": a preset named '" + name +
                                       "' exists already");
        applySource(source, parameters);
        // The path below the source folder is kept, so presets/Bass/Pad.txt becomes Bass/Pad.qmp
        // under the output folder.
        fs::path relative = fs::relative(source, sources).replace_extension(".qmp");
        save(all, out / relative, DuskvalePlugin::cPresetFileVersion);
        ++count;
    }
    return count;
}

int writeComponentPresets(DuskvalePlugin& plugin, const fs::path& sources, const fs::path& out) {
    int count = 0;
    for (const fs::path& source : sourcesBelow(sources)) {
        // The store is the folder's path relative to the sources, so deeper folders give a name
        // with separators, and a file directly in the sources folder gives a single dot.
        std::string store = fs::relative(source.parent_path(), sources).string();
        // The collection of the first section that uses the store: both LFOs share one.
        int component = -1;
        // The search stops at the first match, and a component still at -1 afterwards means that
        // no section uses this store.
        for (int c = 0; c < cNumComponents && component < 0; ++c)
            if (store == cComponentStores[cTypesOfComponents[c]].folder)
                component = c;
        if (component < 0)
            throw factory::SourceError(source.string() + ": '" + store +
                                       "' is not a component-preset store");
        // Only this section's parameters are reset, offered to the source and saved.
        const ParameterCollection& collection = *plugin.getCollection(component);
        applySource(source, parametersOf(collection));
        const char* extension = cComponentStores[cTypesOfComponents[component]].extension;
        save(collection, out / store / (source.stem().string() + extension),
             DuskvalePlugin::cComponentPresetFileVersion);
        ++count;
    }
    return count;
}

// Starts from a new map rather than from one the plug-in holds, so the connections added here come
// from the source alone.
void writeControllerMap(DuskvalePlugin& plugin, const fs::path& source, const fs::path& out) {
    ControllerMapping map;
    for (const factory::ControllerAssignment& a :
         factory::readControllerMapSource(readText(source), source.string(), plugin))
        map.setConnection(a.controller, a.parameterIndex);
    if (!map.saveToFile(out.string()))
        throw std::runtime_error("cannot write " + out.string());
}

} // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, a run that fails with 1, so a build script can tell them apart.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_factory_content SOURCE_FOLDER RESOURCES_FOLDER\n");
        return 2;
    }
    const fs::path sources = argv[1];
    const fs::path resources = argv[2];
    try {
        const fs::path presets = resources / "FactoryPresets";
        const fs::path data = resources / "ApplicationData";
        // Written afresh, so that a source taken away leaves no file behind.
        fs::remove_all(presets);
        // Removing a folder that does not exist is no error, so a first run into an empty
        // resources folder works too.
        fs::remove_all(data);
        // The sandbox must be declared before the plug-in: it is then in place when the plug-in
        // starts and, as locals are destroyed in reverse order, is still there when the plug-in
        // shuts down.
        GeneratorSandbox sandbox;
        DuskvalePlugin plugin;
        int presetCount = writePresets(plugin, sources / "presets", presets);
        int componentCount =
            writeComponentPresets(plugin, sources / "components", data / cComponentPresetsFolder);
        writeControllerMap(plugin, sources / "midi" / "MidiControllerMap.txt",
                           resources / "MidiControllerMap.qmm");
        // The one added is the default preset, which writePresets leaves out of its count.
        std::printf("make_factory_content: %d presets, %d component presets, the MIDI map\n",
                    presetCount + 1, componentCount);
        return 0;
    } catch (const std::exception& e) {
        // Unwinding has already destroyed the plug-in and then the sandbox by the time the message
        // is printed.
        std::fprintf(stderr, "make_factory_content: %s\n", e.what());
        return 1;
    }
}
