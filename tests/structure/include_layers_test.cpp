// The layers of the source tree, one direction only: every `#include "..."` of a source folder
// names a file of its own folder or of a folder it stands on. A wrong include is reported with
// its file and line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each folder and the folders it stands on directly; what those stand on is open to it too.
// platform/posix implements what foundation declares (System.h, Files.h), so everything else
// reaches the system through foundation and nothing includes platform/posix but itself.
const std::map<std::string, std::vector<std::string>> layers = {
    {"foundation", {}},
    {"platform/posix", {"foundation"}},
    {"dsp", {"foundation"}},
    {"gui", {"foundation"}},
    {"gui/offscreen", {"gui"}},
    {"gui/x11", {"gui"}},
    {"plugin", {"dsp"}},
    {"engine", {"plugin", "dsp"}},
    {"editor", {"gui", "plugin", "engine"}},
    {"hostsdk", {}}, // what crosses between host and bundle, so it stands apart from both
    {"hostsdk/plugin", {"hostsdk", "foundation"}},
    {"hostsdk/host", {"hostsdk", "foundation"}},
    {"host/rtas", {"hostsdk/plugin", "editor", "engine", "gui/offscreen", "gui/x11"}},
    {"tools/plughost", {"hostsdk/host"}},       // the bundle only through the host library
    {"resources", {"engine", "gui/offscreen"}}, // the bundle's data generators
};

// The layer a path belongs to: the longest layer folder it lies in, or "" for none.
std::string layerOf(const std::string& path) {
    std::string found;
    for (const auto& [folder, below] : layers) {
        // The added "/" makes the match end at a folder boundary, so a folder whose name merely
        // begins with "gui" is not taken for gui. For "gui/offscreen/PngWriter.cpp" both gui and
        // gui/offscreen match, and the longer one wins.
        if (path.compare(0, folder.size() + 1, folder + "/") == 0 && folder.size() > found.size())
            found = folder;
    }
    return found;
}

// Walks the table from the layer downwards and collects everything it stands on, itself included.
// From resources it reaches engine, plugin, dsp, gui/offscreen, gui and foundation. A parent does
// not open its subfolders: editor reaches gui but not gui/offscreen. The layer must be a key of
// the table, as must each folder named in it, because layers.at() throws for others.
std::set<std::string> reachableFrom(const std::string& layer) {
    std::set<std::string> reached = {layer};
    std::vector<std::string> open = {layer};
    while (!open.empty()) {
        // A copy, since pop_back() destroys the element that back() refers to.
        std::string next = open.back();
        open.pop_back();
        for (const std::string& below : layers.at(next)) {
            // Only a folder not seen before is queued, so shared ones are visited once and even a
            // cycle in the table would end.
            if (reached.insert(below).second)
                open.push_back(below);
        }
    }
    return reached;
}

std::string joined(const std::set<std::string>& folders) {
    std::string text;
    for (const std::string& folder : folders)
        text += (text.empty() ? "" : ", ") + folder;
    return text;
}

// The file named by a line `#include "..."` (blanks allowed around "#"), or "" for any other line.
std::string quotedInclude(const std::string& line) {
    // Steps over "#", then "include", then the opening quote, with blanks allowed before each. In
    // a line that starts with two blanks, "#", two blanks and then include "x", the three are
    // found at 2, 5 and 13. A system header fails at the third step, as its next character is "<".
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return "";
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return "";
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"')
        return "";
    size_t close = line.find('"', at + 1);
    return close == std::string::npos ? "" : line.substr(at + 1, close - at - 1);
}

// The wrong includes of one file's text, as "file:line: ..." lines; `file` is relative to the
// root of the tree.
std::vector<std::string> wrongIncludes(const std::string& file, const std::string& text) {
    std::vector<std::string> wrong;
    std::string from = layerOf(file);
    // Without a layer there is no order to check against, so the file gets a single message
    // without a line number and its text is not read.
    if (from.empty())
        return {file + ": lies in no layer's folder"};
    std::set<std::string> allowed = reachableFrom(from);
    std::istringstream lines(text);
    std::string line;
    // The count goes up in the loop header, so lines skipped by continue are counted too.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::string target = quotedInclude(line);
        if (target.empty())
            continue;
        // The generators make their sandbox with the tests' own.
        if (from == "resources" && target.rfind("tests/support/", 0) == 0)
            continue;
        // The target is looked up as a path from the root of the tree. An include written relative
        // to its own folder, such as "Local.h", has no layer and is reported even if the file
        // exists.
        std::string to = layerOf(target);
        if (!to.empty() && allowed.count(to))
            continue;
        std::ostringstream message;
        message << file << ":" << number << ": \"" << target << "\" ";
        if (to.empty())
            message << "is in no source folder";
        else
            message << "is in " << to << ", which " << from << " does not stand on";
        message << " (" << from << " may include " << joined(allowed) << ")";
        wrong.push_back(message.str());
    }
    return wrong;
}

TEST(IncludeLayers, IncludesAreCheckedAgainstTheOrder) {
    struct Case {
        const char* file;
        const char* include;
        bool allowed;
    };
    const Case cases[] = {
        {"foundation/BinaryFileWriter.cpp", "foundation/Files.h", true},
        {"foundation/BinaryFileWriter.cpp", "platform/posix/FilesTemporary.h", false},
        {"platform/posix/Bundle.cpp", "foundation/System.h", true},
        {"platform/posix/Bundle.cpp", "dsp/Curves.h", false},
        {"dsp/graph/Wave.cpp", "foundation/System.h", true},
        {"dsp/Curves.cpp", "gui/Menu.h", false},
        {"dsp/Curves.cpp", "platform/posix/BundleFiles.h", false},
        {"gui/offscreen/PngWriter.cpp", "platform/posix/FilesTemporary.h", false},
        {"gui/offscreen/PngWriter.cpp", "gui/Bitmap.h", true},
        {"gui/Bitmap.cpp", "gui/offscreen/OffscreenBitmap.h", false},
        {"plugin/presets/PresetFolder.cpp", "dsp/Curves.h", true},
        {"plugin/presets/PresetFolder.cpp", "gui/Menu.h", false},
        {"plugin/GenericPlugin.cpp", "engine/DuskvalePlugin.h", false},
        {"engine/DuskvalePlugin.cpp", "plugin/GenericPlugin.h", true},
        {"engine/DuskvalePlugin.cpp", "editor/presets/PresetMenu.h", false},
        {"editor/presets/PresetMenu.cpp", "gui/Menu.h", true},
        {"editor/presets/PresetMenu.cpp", "engine/DuskvalePlugin.h", true},
        {"editor/presets/PresetMenu.cpp", "hostsdk/host/HostBundle.h", false},
        {"hostsdk/HostInterface.h", "hostsdk/Carbon.h", true},
        {"hostsdk/HostInterface.h", "foundation/System.h", false},
        {"hostsdk/HostInterface.h", "hostsdk/plugin/EffectProcess.h", false},
        {"hostsdk/HostInterface.h", "hostsdk/host/HostBundle.h", false},
        {"hostsdk/plugin/CoreFoundation.cpp", "foundation/System.h", true},
        {"hostsdk/plugin/CoreFoundation.cpp", "plugin/GenericPlugin.h", false},
        {"hostsdk/plugin/ProcessHost.cpp", "hostsdk/HostInterface.h", true},
        {"hostsdk/plugin/ProcessHost.cpp", "hostsdk/host/HostBundle.h", false},
        {"hostsdk/host/HostBundle.cpp", "foundation/ReadableFile.h", true},
        {"hostsdk/host/HostBundle.h", "hostsdk/HostInterface.h", true},
        {"hostsdk/host/HostBundle.cpp", "hostsdk/plugin/HostCalls.h", false},
        {"host/rtas/DigiPluginGroup.cpp", "gui/ShiftStateMapping.h", true},
        {"host/rtas/DigiPluginGroup.cpp", "editor/presets/PresetMenu.h", true},
        {"host/rtas/DigiPluginGroup.cpp", "tools/plughost/Render.h", false},
        {"host/rtas/DigiPluginGroup.cpp", "hostsdk/plugin/EffectType.h", true},
        {"host/rtas/DigiPluginGroup.cpp", "hostsdk/host/HostBundle.h", false},
        {"tools/plughost/Render.cpp", "hostsdk/host/HostBundle.h", true},
        {"tools/plughost/Render.cpp", "hostsdk/HostInterface.h", true},
        {"tools/plughost/Render.cpp", "hostsdk/plugin/EffectProcess.h", false},
        {"tools/plughost/Render.cpp", "engine/DuskvalePlugin.h", false},
        {"tools/plughost/Render.cpp", "host/rtas/DigiPluginAdapter.h", false},
        {"resources/factory/FactorySource.cpp", "engine/DuskvalePlugin.h", true},
        {"resources/factory/FactorySource.cpp", "editor/presets/PresetMenu.h", false},
        {"engine/DuskvalePlugin.cpp", "Local.h", false},
        {"engine/DuskvalePlugin.cpp", "support/TemporaryHome.h", false},
    };
    for (const Case& c : cases) {
        std::string text = std::string("#include <vector>\n  #  include \"") + c.include + "\"\n";
        std::vector<std::string> wrong = wrongIncludes(c.file, text);
        EXPECT_EQ(c.allowed, wrong.empty()) << c.file << " including " << c.include;
        // EXPECT_EQ above does not stop the test, so wrong may still be empty here and wrong[0]
        // must be guarded.
        if (!c.allowed && !wrong.empty()) { // named by file and line
            std::string start = std::string(c.file) + ":2: \"" + c.include + "\"";
            EXPECT_EQ(start, wrong[0].substr(0, start.size()));
        }
    }
}

// dsp does not stand on gui, so a line mistaken for an include would be reported.
TEST(IncludeLayers, CommentsAndSystemHeadersAreNoIncludes) {
    EXPECT_TRUE(wrongIncludes("dsp/Curves.cpp", "// #include \"gui/Menu.h\"\n"
                                                "#include <gui/Menu.h>\n"
                                                "/* see \"gui/Menu.h\" */\n")
                    .empty());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path sourceRoot() {
    const char* source = std::getenv("DUSKVALE_SOURCE_DIR");
    return source ? std::filesystem::path(source) : std::filesystem::path();
}

bool isSource(const std::filesystem::path& path) {
    static const std::set<std::string> extensions = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc"};
    return extensions.count(path.extension().string()) > 0;
}

TEST(IncludeLayers, TheSourceTreeKeepsItsLayers) {
    const std::filesystem::path root = sourceRoot();
    ASSERT_FALSE(root.empty()) << "DUSKVALE_SOURCE_DIR names the root of the tree";
    // The set keeps each top folder once: gui, gui/offscreen and gui/x11 all give "gui", which is
    // then walked a single time. Starting from the top also finds source files beside the layers,
    // such as one directly in host, where only host/rtas is a layer.
    std::set<std::string> tops;
    for (const auto& [folder, below] : layers)
        tops.insert(folder.substr(0, folder.find('/')));
    int files = 0;
    std::vector<std::string> wrong;
    for (const std::string& top : tops) {
        ASSERT_TRUE(std::filesystem::is_directory(root / top)) << top;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || !isSource(entry.path()))
                continue;
            // Relative to the root and with forward slashes, the form that layerOf() compares with
            // the table.
            std::string file = entry.path().lexically_relative(root).generic_string();
            for (const std::string& line : wrongIncludes(file, readFile(entry.path())))
                wrong.push_back(line);
            ++files;
        }
    }
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(wrong.begin(), wrong.end());
    EXPECT_GT(files, 400); // the whole tree was read
    for (const std::string& line : wrong)
        ADD_FAILURE() << line;
}

// The libraries keep the same order: each folder's duskvale_library(NAME DIR ... DEPS ...) names
// only libraries of folders its own stands on. duskvale_system is foundation together with its
// implementation in platform/posix.
TEST(IncludeLayers, TheLibrariesLinkInTheSameOrder) {
    const std::filesystem::path root = sourceRoot();
    ASSERT_FALSE(root.empty()) << "DUSKVALE_SOURCE_DIR names the root of the tree";
    std::map<std::string, std::string> folderOf = {{"duskvale_system", "foundation"}};
    // Collected first and judged after all folders are read, because a library can be named before
    // the file that defines it: the map visits dsp before foundation.
    std::vector<std::pair<std::string, std::string>> links; // library, library it names
    for (const auto& [folder, below] : layers) {
        std::string text = readFile(root / folder / "CMakeLists.txt");
        const std::string call = "duskvale_library(";
        for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
            size_t start = at + call.size();
            // Takes the words up to the first ")", so the arguments of a call must not contain one
            // themselves.
            std::istringstream words(text.substr(start, text.find(')', start) - start));
            std::string name, dir, word;
            words >> name >> dir;
            folderOf[name] = dir;
            // True only while reading the words after DEPS; EXCLUDE or RECURSE ends that list.
            // Words without the duskvale_ prefix are passed over, so a call with DEPS duskvale_dsp
            // m yields one link, to duskvale_dsp.
            bool deps = false;
            while (words >> word) {
                if (word == "DEPS" || word == "EXCLUDE" || word == "RECURSE")
                    deps = word == "DEPS";
                else if (deps && word.rfind("duskvale_", 0) == 0)
                    links.emplace_back(name, word);
            }
        }
    }
    EXPECT_GT(folderOf.size(), 10u); // every layer's library was read
    for (const auto& [library, named] : links) {
        // The entry exists, since each link was stored after its library's folder. That folder is
        // checked against the table before reachableFrom() is called, which would throw for an
        // unknown one.
        const std::string& folder = folderOf[library];
        auto found = folderOf.find(named);
        if (found == folderOf.end())
            ADD_FAILURE() << folder << "/CMakeLists.txt: " << library << " links " << named
                          << ", a library of no layer";
        else if (layers.count(folder) == 0 || reachableFrom(folder).count(found->second) == 0)
            ADD_FAILURE() << folder << "/CMakeLists.txt: " << library << " links " << named
                          << " of " << found->second << ", which " << folder
                          << " does not stand on";
    }
}

} // namespace
