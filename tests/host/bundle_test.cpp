// The built bundle, loaded as a host loads it: through its one entry point.

#include "host/rtas/EngineFactory.h"
#include "host/support/ProductEngine.h"
#include "hostsdk/PlugInTypes.h"
#include "hostsdk/host/HostBundle.h"
#include "plugin/GenericPlugin.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace host_test;
namespace fs = std::filesystem;

namespace {

// Opens the built bundle as a host does and checks what the module reports and how its processes
// behave: names, effect types, controls, and chunks carried from one process to another. The
// fixture opens the bundle before a test and closes it after, so a process made in a test has to
// be released before the body ends. Tests outside the fixture look into the library file itself,
// or open damaged or absent bundles and read the error text. Expected parameter data comes from an
// engine created in the test program.
constexpr OSType cQMPr = fourCharCode("QMPr");

class BuiltBundle : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
    // module() without checking that the bundle opened.
    void SetUp() override { ASSERT_TRUE(bundle.open(bundlePath())) << bundle.getError(); }
    void TearDown() override { bundle.close(); }

    hostsdk::PlugInModule* module() { return bundle.getModule(); }

    // Asks for the size first, then fetches into a buffer of that size. The checks are EXPECT
    // because ASSERT needs a function that returns void; if the size call fails and leaves the
    // size at 0, the buffer is simply empty.
    static std::vector<unsigned char> getChunk(hostsdk::HostProcess* process, OSType id) {
        int32_t size = 0;
        EXPECT_EQ(process->GetChunkSize(id, &size), noErr);
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        int32_t written = 0;
        EXPECT_EQ(process->GetChunk(id, bytes.data(), size, &written), noErr);
        // Cut to the count really written, so that comparing two chunks does not take in unused
        // zero bytes at the end.
        bytes.resize(static_cast<size_t>(written));
        return bytes;
    }

    hostsdk::HostBundle bundle;
};

TEST_F(BuiltBundle, NamesTheProductItsMakerAndItsTwoTypes) {
    // Both forms of the name travel in one string, the longer first, with a newline between them.
    EXPECT_STREQ(module()->GetPlugInNames(), "Quellmark Duskvale\nDuskvale");
    EXPECT_STREQ(module()->GetManufacturerName(), "Quellmark");
    EXPECT_EQ(module()->GetManufacturerID(), fourCharCode("Quel"));
    EXPECT_EQ(module()->GetVersion(), 1);
    // Fatal, because the loop below asks for types 0 and 1 and has an expected row for just those
    // two.
    ASSERT_EQ(module()->GetNumEffectTypes(), 2);
    struct Expected {
        OSType id;
        int32_t input;
    };
    const Expected expected[] = {{fourCharCode("QDsk"), 1}, {fourCharCode("QDs1"), 0}};
    for (int i = 0; i < 2; ++i) {
        hostsdk::EffectTypeInfo info{};
        ASSERT_EQ(module()->GetEffectTypeInfo(i, &info), noErr);
        EXPECT_EQ(info.typeID, expected[i].id);
        EXPECT_EQ(info.productID, expected[i].id);
        EXPECT_EQ(info.category, 0x10u);
        EXPECT_EQ(info.inputStem, expected[i].input);
        EXPECT_EQ(info.outputStem, 1);
        EXPECT_EQ(info.sideChainStem, 0);
        EXPECT_EQ(info.sampleRateSupport, 6);
        EXPECT_STREQ(info.names, "Quellmark Duskvale\nDuskvale");
        // Compared as whole vectors, so the number of gestalts and their order count as well as
        // the values.
        EXPECT_EQ(std::vector<int32_t>(info.gestalts, info.gestalts + info.numGestalts),
                  (std::vector<int32_t>{8, 48, 55}));
    }
}

// Every control against the parameter it stands for, read from an engine made here.
TEST_F(BuiltBundle, DeclaresTheBypassAndOneControlPerParameter) {
    // Has to come before the engine is created, so that the engine made in this program finds the
    // built bundle's resources.
    useBuiltBundleResources();
    std::unique_ptr<GenericPlugin> engine(createPluginInstance());
    ASSERT_NE(engine, nullptr);
    // The loops below run to a fixed 180, so a different count has to stop the test here.
    ASSERT_EQ(engine->getNumParameters(), 180);

    for (OSType type : {fourCharCode("QDsk"), fourCharCode("QDs1")}) {
        hostsdk::HostProcess* process = module()->CreateProcess(type, 0);
        ASSERT_NE(process, nullptr) << module()->GetLastError();
        // The 180 parameters and the master bypass, which is control 1.
        ASSERT_EQ(process->GetNumControls(), 181);
        EXPECT_EQ(process->GetMasterBypassControl(), 1);
        hostsdk::ControlInfo info{};
        ASSERT_EQ(process->GetControlInfo(1, &info), noErr);
        EXPECT_EQ(info.id, fourCharCode("bypa"));
        EXPECT_EQ(info.kind, hostsdk::cControlOnOff);
        EXPECT_STREQ(info.names, "Master Bypass\nMstr Byp\nMBYP\nByp");

        // Controls count from 1 and the bypass takes the first, so parameter n is control n + 2:
        // parameter 0 is control 2 and parameter 179 is control 181. The control's id stays n.
        for (int n = 0; n < 180; ++n) {
            AbstractPluginParameter* parameter = engine->getParameter(n);
            SCOPED_TRACE(parameter->getName());
            ASSERT_EQ(process->GetControlInfo(n + 2, &info), noErr);
            EXPECT_EQ(info.id, uint32_t(n));
            EXPECT_EQ(info.names, parameter->getName());
            EXPECT_TRUE(info.automatable);
            if (parameter->getType() == AbstractPluginParameter::cTypeFloat) {
                ASSERT_EQ(info.kind, hostsdk::cControlLinear);
                EXPECT_EQ(info.minimum, double(parameter->getMin()));
                EXPECT_EQ(info.maximum, double(parameter->getMax()));
                EXPECT_EQ(info.step, 0.001);
                double value = 0.0;
                // The default is stored as a control value, so it goes back through the process's
                // own conversion. The comparison is exact: a default that is off by one float step
                // fails.
                ASSERT_EQ(process->ControlToContinuous(n + 2, info.defaultValue, &value), noErr);
                EXPECT_EQ(value, double(parameter->getValue()));
            } else {
                ASSERT_EQ(info.kind, hostsdk::cControlList);
                // Both ends count: a parameter from 0 to 3 has int(3 - 0) + 1 = 4 values.
                int count = int(parameter->getMax() - parameter->getMin()) + 1;
                ASSERT_EQ(info.numValues, count);
                for (int k = 0; k < count; ++k)
                    EXPECT_STREQ(
                        process->GetControlValueName(n + 2, k),
                        parameter->convertValueToString(parameter->getMin() + float(k)).c_str());
                // Starts at -1, which no correct index equals, so a conversion that writes nothing
                // is noticed. The index counts from the minimum: with a minimum of 1, the value 3
                // is index 2.
                int32_t index = -1;
                process->ControlToDiscrete(n + 2, info.defaultValue, &index);
                EXPECT_EQ(float(index), parameter->getValue() - parameter->getMin());
            }
        }
        process->Release();
    }
}

TEST_F(BuiltBundle, AProjectComesBackIntoANewInstance) {
    hostsdk::HostProcess* first = module()->CreateProcess(fourCharCode("QDsk"), 0);
    ASSERT_NE(first, nullptr) << module()->GetLastError();
    // Host edits of every control, each to a value of its own.
    std::mt19937 random(5);
    // Starts at 2, leaving the bypass alone. The fixed seed gives the same edits on each run, and
    // the cast spreads them over negative and positive control values.
    for (int32_t control = 2; control <= first->GetNumControls(); ++control)
        ASSERT_EQ(first->SetControlValue(control, int32_t(random())), noErr);
    std::vector<unsigned char> name = getChunk(first, cQMPr);
    // The name field is the 64 bytes from 56 up to 120. Clearing it all first leaves zeros after
    // the 11 characters, so nothing of a longer earlier name remains.
    std::memset(name.data() + 56, 0, 64);
    std::memcpy(name.data() + 56, "Night Drive", 11);
    // Put back into the first process before saving, so the new name is part of what the second
    // one has to restore.
    ASSERT_EQ(first->SetChunk(cQMPr, name.data(), int32_t(name.size())), noErr);

    // The map hands the chunks over in ascending order of id, whatever order the process lists
    // them in.
    std::map<uint32_t, std::vector<unsigned char>> saved;
    for (int i = 0; i < first->GetNumChunks(); ++i)
        saved[first->GetChunkID(i)] = getChunk(first, first->GetChunkID(i));
    // Two chunks with the same id would fall into one entry, so this also shows that the three ids
    // differ.
    ASSERT_EQ(saved.size(), 3u);

    hostsdk::HostProcess* second = module()->CreateProcess(fourCharCode("QDsk"), 0);
    ASSERT_NE(second, nullptr) << module()->GetLastError();
    for (auto& [id, bytes] : saved)
        ASSERT_EQ(second->SetChunk(id, bytes.data(), int32_t(bytes.size())), noErr);
    for (int32_t control = 2; control <= first->GetNumControls(); ++control) {
        int32_t a = 0, b = 0;
        first->GetControlValue(control, &a);
        second->GetControlValue(control, &b);
        EXPECT_EQ(a, b) << control;
    }
    for (auto& [id, bytes] : saved)
        EXPECT_EQ(getChunk(second, id), bytes);

    // A chunk shorter than 120 bytes by its size field, and one of another maker, are refused.
    std::vector<unsigned char> bad = saved[cQMPr];
    // One below the smallest size accepted. Only the field in the first four bytes changes; the
    // buffer keeps its full length.
    int32_t size = 119;
    std::memcpy(bad.data(), &size, 4);
    EXPECT_EQ(second->SetChunk(cQMPr, bad.data(), int32_t(bad.size())), cPlugInErrChunkRejected);
    bad = saved[cQMPr];
    // The fresh copy has its right size field again, so only the maker's four bytes at offset 8
    // can cause this refusal.
    std::memcpy(bad.data() + 8, "lmuQ", 4);
    EXPECT_EQ(second->SetChunk(cQMPr, bad.data(), int32_t(bad.size())), cPlugInErrChunkRejected);
    // A refused chunk must leave no partial change, so the process still gives back what it was
    // last given successfully.
    EXPECT_EQ(getChunk(second, cQMPr), saved[cQMPr]);
    first->Release();
    second->Release();
}

TEST(BundleLibrary, ExportsOnlyItsEntryPoint) {
    std::string path = hostsdk::HostBundle::getLibraryPath(bundlePath());
    // RTLD_NOW resolves the library's functions at once, so an undefined one fails here with a
    // message and not at some later call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "PlugInEntry"), nullptr);
    // These are mangled names, which contain the parameter types. When a signature changes, its
    // string here has to change too, since a stale name is also not found.
    for (const char* hidden :
         {"_Z20createPluginInstancev", "_ZN13CProcessGroup18CreateProcessGroupEv",
          "_ZN16DigiPluginGroupC1Ev", "_Z22registerModuleInstancePv",
          // the editor and both user interfaces it may open on
          "_Z29createPluginInterfaceInstancePN3gui13UserInterfaceEP13GenericPluginPN22GenericPlugin"
          "Interface17InterfaceListenerE",
          "_ZN3gui12X11InterfaceC1EmRKNS_4RectERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIc"
          "EEE",
          "_ZN3gui18OffscreenInterfaceC1ERKNS_4RectE"})
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
    dlclose(library);
}

// The bundle links the plug-in's side of the host library only. Its symbol table keeps the
// names of all it holds, hidden ones too, so the host's side (HostBundle) must be absent there.
TEST(BundleLibrary, HoldsNoCodeOfTheHostSide) {
    const std::string library = readTextFile(hostsdk::HostBundle::getLibraryPath(bundlePath()));
    // Looks first for a name that must be present. In a stripped library the search below would
    // find nothing and prove nothing.
    ASSERT_NE(library.find("_ZN7hostsdk17createProcessHost"), std::string::npos)
        << "the library keeps no symbol table to look in";
    EXPECT_EQ(library.find("_ZN7hostsdk10HostBundle"), std::string::npos);
}

// A bundle whose property list names another identifier would register no module and fail
// every resource load later; the load itself fails instead, and says why.
TEST(BundleLibrary, AnIdentifierMismatchIsReportedAtLoad) {
    // The process id keeps test programs running at the same time out of each other's directories.
    fs::path copy = fs::temp_directory_path() / ("duskvale-mismatch-" + std::to_string(getpid()));
    fs::path bundleCopy = copy / "Duskvale.bundle";
    fs::create_directories(bundleCopy / "Contents" / "Linux");
    fs::copy_file(hostsdk::HostBundle::getLibraryPath(bundlePath()),
                  bundleCopy / "Contents" / "Linux" / "Duskvale.so");
    std::ifstream in(bundlePath() + "/Contents/Info.plist");
    std::string plist((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = plist.find("com.quellmark.Duskvale.Digi.1");
    ASSERT_NE(at, std::string::npos);
    // 29 is the length of the identifier being replaced; the new one may be shorter, as the string
    // closes up.
    plist.replace(at, 29, "com.example.Other.Digi.1");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // bundle is opened.
    std::ofstream(bundleCopy / "Contents" / "Info.plist") << plist;

    hostsdk::HostBundle bundle;
    EXPECT_FALSE(bundle.open(bundleCopy.string()));
    // This is the identifier taken out of the property list above, so the message has to tell
    // which one was expected.
    EXPECT_NE(bundle.getError().find("com.quellmark.Duskvale.Digi.1"), std::string::npos)
        << bundle.getError();
    fs::remove_all(copy);
}

// The loader names the library by the descriptor it was loaded through; the user knows its path.
TEST(BundleLibrary, ALibraryThatWillNotLoadIsNamedByItsPath) {
    fs::path copy = fs::temp_directory_path() / ("duskvale-no-library-" + std::to_string(getpid()));
    fs::create_directories(copy / "Duskvale.bundle" / "Contents" / "Linux");
    const std::string library = (copy / "Duskvale.bundle/Contents/Linux/Duskvale.so").string();
    // The file exists at the right place, so the failure comes from loading it and not from
    // finding it.
    std::ofstream(library) << "not a library";
    hostsdk::HostBundle bundle;
    EXPECT_FALSE(bundle.open((copy / "Duskvale.bundle").string()));
    // rfind with position 0 can match only at the start, so the message has to begin with this
    // text.
    EXPECT_EQ(bundle.getError().rfind("Cannot load " + library + ": ", 0), 0u) << bundle.getError();
    EXPECT_EQ(bundle.getError().find("/proc/self/fd"), std::string::npos) << bundle.getError();
    fs::remove_all(copy);
}

TEST(BundleLibrary, AMissingBundleIsReported) {
    hostsdk::HostBundle bundle;
    EXPECT_FALSE(bundle.open("/nonexistent/Duskvale.bundle"));
    EXPECT_NE(bundle.getError().find("Cannot load"), std::string::npos);
}

} // namespace
