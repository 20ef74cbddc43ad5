// plughost's readers of a user's audio and MIDI files, in this process: each refusal says its
// reason and leaves the process with the descriptors it had.

#include "support/OpenDescriptors.h"
#include "support/TemporaryHome.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/readers/AudioFile.h"
#include "tools/plughost/readers/MidiFile.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace tools_test;

namespace {

// Both readers run through one table of bad files. Each row is checked twice: for the start of the
// error's text, and for the process's open descriptors being the same set as before.
TEST(InputReaders, EachRefusalSaysWhyAndLeavesNoDescriptorOpen) {
    TemporaryHome home;
    const std::string fifo = home.path("fifo");
    // No process opens the other end, so a reader that made a plain blocking open of it would hang
    // here instead of refusing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string text = home.path("text");
    writeBytes(text, {'n', 'o', ' ', 'a', 'u', 'd', 'i', 'o'});
    const std::string surround = home.path("surround.wav");
    writeAudio(surround, noise(3, 64, 1));
    // Past the bound without taking the room: a file with a hole.
    const std::string huge = home.path("huge.mid");
    // truncate() does not create a file, so an empty one is made first and then extended to one
    // byte over the limit, the smallest size that must be refused.
    writeBytes(huge, {});
    ASSERT_EQ(truncate(huge.c_str(), off_t(plughost::cMaxMidiFileBytes) + 1), 0);
    const std::string proc = "/proc/self/status";
    const std::string said =
        "said to be empty, yet it is not (a file the system makes as it is read)";
    // When the constructor throws, the reader's destructor does not run, so the constructor itself
    // has to release whatever it had opened.
    const std::function<void(const std::string&)> audio = [](const std::string& path) {
        plughost::AudioFileReader reader(path);
    };
    const std::function<void(const std::string&)> midi = [](const std::string& path) {
        plughost::readMidiFile(path, 48000, 48000);
    };
    const struct {
        const char* name;
        const std::function<void(const std::string&)>& read;
        std::string path;
        std::string says;
    } cases[] = {
        {"audio, a FIFO", audio, fifo, "cannot read audio file " + fifo + ": not a regular file"},
        {"audio, a file made as it is read", audio, proc,
         "cannot read audio file " + proc + ": " + said},
        {"audio, not audio", audio, text,
         "cannot read audio file " + text + ": it is not an audio file of a format plughost reads"},
        {"audio, three channels", audio, surround,
         "audio file " + surround + " has 3 channels; plughost takes mono and stereo files"},
        {"MIDI, a FIFO", midi, fifo, "cannot open MIDI file " + fifo + ": not a regular file"},
        {"MIDI, a file made as it is read", midi, proc,
         "cannot open MIDI file " + proc + ": " + said},
        {"MIDI, too large", midi, huge, "MIDI file " + huge + " is larger than 32 MB"},
        {"MIDI, not MIDI", midi, text, "cannot read MIDI file " + text + ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken afresh for each case, so a descriptor leaked by one is not also counted against
        // the next.
        const std::set<int> before = openDescriptors();
        try {
            c.read(c.path);
            ADD_FAILURE() << "not refused";
        } catch (const plughost::HostError& error) {
            // rfind from position 0 can match only at the start, so a row may leave off the end of
            // a message, as the last one does after its colon.
            EXPECT_EQ(std::string(error.what()).rfind(c.says, 0), 0u) << error.what();
        }
        EXPECT_EQ(openDescriptors(), before) << "a descriptor was left open";
    }
}

} // namespace
