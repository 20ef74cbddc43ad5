/*
 * Saves and restores plug-in state through the host's chunk calls and checks the bytes as well as
 * the state they bring back. Most tests take a chunk from one instance, often alter it, and hand
 * it to the same or a second instance; a refused chunk must leave the state as it was. The offsets
 * used here rest on a header of 56 bytes, followed in the preset name's chunk by a 64-byte name.
 * The preset tests also write files below the shared preset manager's folder, since a restored
 * name is looked up there.
 */
#include "host/support/AdapterFixture.h"

#include "hostsdk/plugin/EffectChunk.h"
#include "plugin/PresetContext.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

using namespace host_test;

namespace {

// The ids of the three chunks: the preset name, the parameter values and the MIDI connections.
constexpr OSType cQMPr = fourCharCode("QMPr");
constexpr OSType cElck = fourCharCode("elck");
constexpr OSType cMidi = fourCharCode("midi");

// Asks for the size, fetches into a buffer of that size and cuts it to the bytes really written. A
// failing call is recorded but does not stop the test, so callers that need a certain size check
// it themselves.
std::vector<unsigned char> getChunk(const Instance& a, OSType id) {
    int32_t size = 0;
    EXPECT_EQ(a.host->GetChunkSize(id, &size), noErr);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    int32_t written = 0;
    EXPECT_EQ(a.host->GetChunk(id, bytes.data(), size, &written), noErr);
    bytes.resize(size_t(written));
    return bytes;
}

// The whole name field, bytes 56 to 119, with its zeros, so that tests can see the padding too.
// The chunk must hold at least 120 bytes.
std::string nameBytes(const std::vector<unsigned char>& chunk) {
    return std::string(chunk.begin() + 56, chunk.begin() + 120);
}

// Writes in the machine's own byte order, as the tests read the fields back. The four bytes from
// the offset on must lie inside the chunk.
void setInt(std::vector<unsigned char>& chunk, size_t at, uint32_t value) {
    std::memcpy(chunk.data() + at, &value, 4);
}

using AdapterChunks = AdapterFixture;

TEST_F(AdapterChunks, TheProcessOffersTheLibraryChunksAndThePresetName) {
    Instance a = make();
    ASSERT_EQ(a.host->GetNumChunks(), 3);
    EXPECT_EQ(a.host->GetChunkID(0), cElck);
    EXPECT_EQ(a.host->GetChunkID(1), cMidi);
    EXPECT_EQ(a.host->GetChunkID(2), cQMPr);
    int32_t size = 0;
    EXPECT_EQ(a.host->GetChunkSize(cQMPr, &size), noErr);
    // 56 bytes of header and 64 of name.
    EXPECT_EQ(size, 120);
}

TEST_F(AdapterChunks, SavesTheNameAfterTheHeader) {
    Instance a = make();
    a.engine->getPresetContext()->name = "Default Setting";
    std::vector<unsigned char> chunk = getChunk(a, cQMPr);
    ASSERT_EQ(chunk.size(), 120u);
    // The first three header fields, at offsets 0, 4 and 8: the size, the version and the
    // manufacturer.
    int32_t fields[3];
    std::memcpy(fields, chunk.data(), sizeof(fields));
    EXPECT_EQ(fields[0], 120);
    EXPECT_EQ(fields[1], 1); // the group's version
    EXPECT_EQ(uint32_t(fields[2]), fourCharCode("Quel"));
    // 15 characters and 49 zeros fill the 64 bytes, so no stale memory ends up in a saved project.
    EXPECT_EQ(nameBytes(chunk), std::string("Default Setting") + std::string(49, '\0'));
}

// A name of 64 bytes would fill the field without a terminator; it is saved as 63 and a zero,
// cut on a character boundary.
TEST_F(AdapterChunks, LongNamesAreSavedWithATerminatorOnACharacterBoundary) {
    struct Case {
        std::string name;
        std::string saved;
    };
    std::string ascii64(64, 'x');
    // Cut at 63 bytes, this name would end in half a character, so only the 62 letters before it
    // are saved.
    std::string accented = std::string(62, 'a') + "\xC3\xA9"; // 62 bytes and a two-byte character
    for (const Case& c : {Case{ascii64, std::string(63, 'x')}, Case{accented, std::string(62, 'a')},
                          Case{std::string(63, 'y'), std::string(63, 'y')}}) {
        Instance a = make();
        a.engine->getPresetContext()->name = c.name;
        std::vector<unsigned char> chunk = getChunk(a, cQMPr);
        std::string field = nameBytes(chunk);
        EXPECT_EQ(field.substr(0, c.saved.size()), c.saved);
        // All that follows the saved name must be zero; for a name of 63 bytes that is just the
        // terminator.
        EXPECT_EQ(field.find_first_not_of('\0', c.saved.size()), std::string::npos);

        Instance b = make();
        ASSERT_EQ(b.host->SetChunk(cQMPr, chunk.data(), int32_t(chunk.size())), noErr);
        EXPECT_EQ(b.engine->getPresetContext()->name.get(), c.saved);
        release(a);
        release(b);
    }
}

TEST_F(AdapterChunks, RestoringANameFindsTheFirstPresetOfThatNameOrNone) {
    Instance a = make();
    // Folder names are appended directly, so the path has to end with a separator.
    std::string folder = GenericPlugin::sPresetManager->getPath();
    std::filesystem::create_directories(folder + "A Bank");
    std::filesystem::create_directories(folder + "B Bank");
    Preset first(folder + "A Bank/Twice.qmp");
    Preset second(folder + "B Bank/Twice.qmp");
    // The preset in the later folder is saved first, so finding the one in "A Bank" cannot come
    // from the order of saving.
    ASSERT_TRUE(a.engine->savePreset(&second));
    ASSERT_TRUE(a.engine->savePreset(&first));
    a.engine->getPresetContext()->name = "Twice";
    std::vector<unsigned char> twice = getChunk(a, cQMPr);
    a.engine->getPresetContext()->name = "Nowhere";
    std::vector<unsigned char> nowhere = getChunk(a, cQMPr);

    Instance b = make();
    b.engine->getPresetContext()->modified = true;
    ASSERT_EQ(b.host->SetChunk(cQMPr, twice.data(), 120), noErr);
    EXPECT_EQ(b.engine->getPresetContext()->name.get(), "Twice");
    EXPECT_EQ(b.engine->getPresetContext()->path.get(), "A Bank/Twice.qmp");
    EXPECT_TRUE(b.engine->getPresetContext()->modified.get()); // untouched
    // A name without a preset is still taken over, and the path of the preset found before is
    // cleared.
    ASSERT_EQ(b.host->SetChunk(cQMPr, nowhere.data(), 120), noErr);
    EXPECT_EQ(b.engine->getPresetContext()->name.get(), "Nowhere");
    EXPECT_EQ(b.engine->getPresetContext()->path.get(), "");

    // The same name again changes nothing, not even a path that no longer matches.
    b.engine->getPresetContext()->path = "Elsewhere.qmp";
    ASSERT_EQ(b.host->SetChunk(cQMPr, nowhere.data(), 120), noErr);
    EXPECT_EQ(b.engine->getPresetContext()->path.get(), "Elsewhere.qmp");
}

// A host reads the program list as program changes number it, and where the current preset
// lies; a process of the library alone lists none.
TEST_F(AdapterChunks, TheProgramListIsTheOneProgramChangesRead) {
    Instance a = make();
    std::string folder = GenericPlugin::sPresetManager->getPath();
    std::filesystem::create_directories(folder + "_ First");
    std::filesystem::create_directories(folder + "Bank");
    Preset second(folder + "Bank/Twice.qmp");
    Preset first(folder + "_ First/Twice.qmp");
    Preset last(folder + "Alone.qmp");
    ASSERT_TRUE(a.engine->savePreset(&second));
    ASSERT_TRUE(a.engine->savePreset(&first));
    ASSERT_TRUE(a.engine->savePreset(&last));

    hostsdk::ProgramList list{};
    ASSERT_EQ(a.host->GetProgramList(&list), noErr);
    EXPECT_EQ(std::string(list.root), folder);
    EXPECT_EQ(list.count, 3);
    EXPECT_FALSE(list.stoppedShort);
    // Presets in folders come before the loose one, whatever order they were saved in. The folders
    // are not in plain byte order, which would put "Bank" before "_ First".
    const char* paths[] = {"_ First/Twice.qmp", "Bank/Twice.qmp", "Alone.qmp"};
    const char* names[] = {"Twice", "Twice", "Alone"};
    for (int32_t number = 0; number < 3; ++number) {
        hostsdk::ProgramEntry entry{};
        ASSERT_EQ(a.host->GetProgram(number, &entry), noErr);
        EXPECT_EQ(std::string(entry.path), paths[number]);
        EXPECT_EQ(std::string(entry.name), names[number]);
    }
    hostsdk::ProgramEntry entry{};
    // Three programs are numbered 0 to 2, so 3 is the first number past the end.
    EXPECT_EQ(a.host->GetProgram(3, &entry), cPlugInErrBadArgument);
    EXPECT_EQ(a.host->GetProgram(-2, &entry), cPlugInErrBadArgument);
    EXPECT_EQ(a.host->GetProgramList(nullptr), cPlugInErrBadArgument);

    // Program 1 is the second entry. Two presets share the name "Twice", so only the path shows
    // that the right one is current.
    a.engine->receiveProgramChange(0, 1);
    ASSERT_EQ(a.host->GetProgram(hostsdk::cCurrentProgram, &entry), noErr);
    EXPECT_EQ(std::string(entry.path), "Bank/Twice.qmp");
    EXPECT_EQ(std::string(entry.name), "Twice");

    CEffectProcess plain;
    // The same null argument gave a bad-argument error above; a process without a list answers
    // that it has none, whatever it is handed.
    EXPECT_EQ(plain.GetProgramList(nullptr), cPlugInErrUnsupported);
}

TEST_F(AdapterChunks, ShortForeignOrMisfittingChunksAreRefused) {
    Instance a = make();
    a.engine->getPresetContext()->name = "Kept";
    std::vector<unsigned char> good = getChunk(a, cQMPr);
    // The changed name makes a wrongly accepted chunk visible: "Kept" would turn into "AAAA". Four
    // equal bytes read the same in either byte order.
    setInt(good, 56, 0x41414141); // "AAAA"
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> change;
        int32_t size; // bytes handed over, -1: all
    };
    // Offset 0 holds the size, 8 the manufacturer and 16 the chunk's id. 119 is one byte short of
    // a full name field, 500 claims more than the 120 bytes handed over, and 20 bytes do not even
    // hold the header.
    std::vector<Case> cases = {
        {"size field 119", [](auto& c) { setInt(c, 0, 119); }, -1},
        {"size field 0", [](auto& c) { setInt(c, 0, 0); }, -1},
        {"size field beyond the bytes", [](auto& c) { setInt(c, 0, 500); }, -1},
        {"fewer bytes than the size field", [](auto&) {}, 100},
        {"shorter than a header", [](auto&) {}, 20},
        {"another manufacturer", [](auto& c) { setInt(c, 8, fourCharCode("Othr")); }, -1},
        {"another chunk", [](auto& c) { setInt(c, 16, fourCharCode("elck")); }, -1},
    };
    for (const Case& c : cases) {
        // Each case alters a fresh copy, so exactly one thing is wrong with it.
        std::vector<unsigned char> chunk = good;
        c.change(chunk);
        int32_t size = c.size < 0 ? int32_t(chunk.size()) : c.size;
        EXPECT_EQ(a.host->SetChunk(cQMPr, chunk.data(), size), cPlugInErrChunkRejected) << c.what;
        EXPECT_EQ(a.engine->getPresetContext()->name.get(), "Kept") << c.what;
    }
    // A size field of 120 or more is read; only bytes 56 to 119 count.
    std::vector<unsigned char> longer = good;
    // The ten added bytes lie behind the name field and must not turn up in the name.
    longer.resize(130, 'z');
    setInt(longer, 0, 130);
    ASSERT_EQ(a.host->SetChunk(cQMPr, longer.data(), 130), noErr);
    EXPECT_EQ(a.engine->getPresetContext()->name.get(), "AAAA");
    // The host's bytes are never written: the last name byte stays as it came.
    std::vector<unsigned char> full = good;
    // All 64 bytes are used and no terminator is left. The name is read as 63 characters, and the
    // comparison with the copy shows that no zero was written into the host's buffer to get there.
    std::memset(full.data() + 56, 'q', 64);
    std::vector<unsigned char> copy = full;
    ASSERT_EQ(a.host->SetChunk(cQMPr, full.data(), 120), noErr);
    EXPECT_EQ(full, copy);
    EXPECT_EQ(a.engine->getPresetContext()->name.get(), std::string(63, 'q'));
}

TEST_F(AdapterChunks, AProjectRoundTripBringsBackEveryParameterBitForBit) {
    Instance a = make();
    // A fixed seed gives the same values in every run, so a failure can be repeated.
    std::mt19937 random(3);
    for (int n = 0; n < cTestParameterCount; ++n) {
        AbstractPluginParameter* p = a.engine->getParameter(n);
        // Dividing by 997 gives mostly fractions without an exact binary form, so a conversion
        // that rounds on the way would show. Parameters of other types take their maximum.
        float v = p->getType() == AbstractPluginParameter::cTypeFloat
                      ? p->getMin() + (p->getMax() - p->getMin()) * float(random() % 1000) / 997.0f
                      : p->getMax();
        p->setValue(v, 0);
    }
    // Far below any 32-bit grid over their ranges. (A parameter ignores a change of at most
    // 1.19e-7, so a value that close to the restored instance's own would not be taken.)
    a.engine->level = 3.0e-7f;
    a.engine->pan = -1.0e-6f;
    a.engine->time = 10.0001f;
    // Turns on the master bypass, so that finding the restored instance running says something
    // about the chunks.
    int32_t on = 0;
    a.host->DiscreteToControl(1, 1, &on);
    a.host->SetControlValue(1, on);
    a.engine->getPresetContext()->name = "Round Trip";

    std::map<OSType, std::vector<unsigned char>> saved;
    for (int i = 0; i < a.host->GetNumChunks(); ++i)
        saved[a.host->GetChunkID(i)] = getChunk(a, a.host->GetChunkID(i));

    Instance b = make();
    // The map hands the chunks back in the order of their ids as numbers, which need not be the
    // order in which the process lists them.
    for (auto& [id, bytes] : saved)
        ASSERT_EQ(b.host->SetChunk(id, bytes.data(), int32_t(bytes.size())), noErr);
    // The bits are compared because == on floats would take 0 and -0 for the same value.
    for (int n = 0; n < cTestParameterCount; ++n)
        EXPECT_EQ(std::bit_cast<uint32_t>(b.engine->getParameter(n)->getValue()),
                  std::bit_cast<uint32_t>(a.engine->getParameter(n)->getValue()))
            << a.engine->getParameter(n)->getName();
    EXPECT_EQ(b.engine->getPresetContext()->name.get(), "Round Trip");
    // The master bypass is left out: the restored instance runs.
    EXPECT_FALSE(b.adapter->isBypassed());
    // Saving the restored instance again must give the same bytes.
    EXPECT_EQ(getChunk(b, cQMPr), saved[cQMPr]);
}

TEST_F(AdapterChunks, ATruncatedControlsChunkChangesNothing) {
    Instance a = make();
    a.engine->time = 1000.0f;
    std::vector<unsigned char> chunk = getChunk(a, cElck);
    Instance b = make();
    // The count claims one entry more than the bytes hold.
    setInt(chunk, 56, uint32_t(cTestParameterCount + 2));
    EXPECT_EQ(b.host->SetChunk(cElck, chunk.data(), int32_t(chunk.size())),
              cPlugInErrChunkRejected);
    // The largest count there is: multiplied by an entry's size it overflows 32 bits, and read as
    // signed it is -1. Neither may let it pass as a small number.
    setInt(chunk, 56, 0xFFFFFFFFu);
    EXPECT_EQ(b.host->SetChunk(cElck, chunk.data(), int32_t(chunk.size())),
              cPlugInErrChunkRejected);
    // 350 is the value a new instance starts with. The entries that were complete must not be
    // applied either, or the 1000 saved above would show here.
    EXPECT_EQ(b.engine->time.getValue(), 350.0f);
}

TEST_F(AdapterChunks, TheMidiChunkKeepsTheConnections) {
    Instance a = make();
    ASSERT_EQ(a.host->GetNumMidiInputs(), 1);
    ASSERT_EQ(a.host->SetMidiInputConnected(0, false), noErr);
    std::vector<unsigned char> chunk = getChunk(a, cMidi);
    EXPECT_EQ(chunk.size(), 96u); // the header, a count and the one input's entry
    Instance b = make();
    auto* midi = dynamic_cast<CEffectProcessMIDI*>(b.process);
    ASSERT_NE(midi, nullptr);
    ASSERT_EQ(midi->GetMIDIWorld()->GetNodes().size(), 1u);
    // A new instance starts connected, so the disconnected state below can only have come from the
    // chunk.
    EXPECT_TRUE(midi->GetMIDIWorld()->GetNodes()[0]->IsConnected());
    EXPECT_EQ(b.host->SetChunk(cMidi, chunk.data(), int32_t(chunk.size())), noErr);
    EXPECT_FALSE(midi->GetMIDIWorld()->GetNodes()[0]->IsConnected());
}

} // namespace
