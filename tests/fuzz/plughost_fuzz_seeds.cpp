// Seeds of plughost's readers: MIDI files as the tools tests build them, state files saved
// from a running process, and small audio files of several formats written by libsndfile.

#include "fuzz/support/FuzzSession.h"
#include "tools/plughost/readers/StateFile.h"
#include "tools/support/SmfBytes.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tools_test::Bytes;
using tools_test::smf;

// Creates the folder on the way, since an ofstream makes files but no folders. A folder that
// exists already is accepted, so every seed can come through here, and a file of the same name is
// replaced.
void write(const std::string& folder, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// In these tracks an event is a delta time, a status byte unless it is running, and data. Every
// track carries its own end-of-track event, FF 2F 00.
void midiFileSeeds(const std::string& folder) {
    const Bytes end = {0x00, 0xFF, 0x2F, 0x00};
    write(folder, "program.mid", smf(0, 480, {{0x00, 0xC0, 0x01, 0x00, 0xFF, 0x2F, 0x00}}));
    // After the note-on at 90, the pair 62, 90 has no status byte and reuses it; so do the single
    // 7 after C1 and the 1, 65 after B0. The delta 81 00 takes two bytes: 1 x 128 + 0 = 128 ticks.
    write(folder, "running.mid",
          smf(0, 96, {{0x00, 0x90, 60,   100, 0x60, 62,   90, 0x00, 0xC1, 5,    0x00, 7,
                       0x81, 0x00, 0xB0, 1,   64,   0x10, 1,  65,   0x00, 0xFF, 0x2F, 0x00}}));
    // The first track holds a 6/8 time signature and, 96 ticks later, the tempo 03 D0 90: 250000
    // microseconds a quarter, or 240 beats a minute. The notes are in the second track, so their
    // timing depends on the first.
    write(folder, "tempo.mid",
          smf(1, 96,
              {{0x00, 0xFF, 0x58, 0x04, 6, 3, 24, 8, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00,
                0xFF, 0x2F, 0x00},
               {0x60, 0x91, 60, 1, 0x60, 0x81, 60, 0, 0x00, 0xE0, 0x00, 0x40, 0x00, 0xD0, 0x50,
                0x00, 0xFF, 0x2F, 0x00}}));
    write(folder, "sysex.mid", smf(0, 96, {{0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7, 0x00, 0xF7, 0x01,
                                            0x02, 0x00, 0xFF, 0x03, 0x04, 'n',  'a',  'm',  'e',
                                            0x00, 0xA0, 60,   30,   0x00, 0xFF, 0x2F, 0x00}}));
    // Division E728 counts SMPTE time: E7 is -25, for 25 frames a second, and 28 is 40 ticks a
    // frame, so 1000 ticks a second. The delta 87 68 is 7 x 128 + 104 = 1000 ticks, one second.
    write(folder, "smpte.mid",
          smf(0, 0xE728, {{0x00, 0xB0, 7, 100, 0x87, 0x68, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00}}));
    write(folder, "empty.mid", smf(1, 96, {end, end}));
}

// Starts a real session, so the saved files hold the chunks that the process itself writes.
void stateFileSeeds(const std::string& folder) {
    fuzz::Session session;
    std::vector<uint8_t> state = plughost::saveState(&session.host());
    write(folder, "saved.state", Bytes(state.begin(), state.end()));
    hostsdk::HostProcess& host = session.host();
    // Control numbers run up to and including the count, hence the <=. Every seventh control moves
    // to a quarter of its range.
    for (int32_t control = 2; control <= host.GetNumControls(); control += 7) {
        int32_t value = 0;
        host.ContinuousToControl(control, 0.25, &value);
        host.SetControlValue(control, value);
    }
    state = plughost::saveState(&session.host());
    write(folder, "changed.state", Bytes(state.begin(), state.end()));
    write(folder, "foreign.state", tools_test::stateFile({{"xxxx", {1, 2, 3, 4}}}));
    // Chunks that end before the file does: a lowered count, and bytes after the last chunk.
    Bytes lowered(state.begin(), state.end());
    lowered[8] = 1;
    write(folder, "lowered-count.state", lowered);
    Bytes trailing(state.begin(), state.end());
    trailing.insert(trailing.end(), {'Q', 'M', 'P', 'r', 0, 0, 0, 0});
    write(folder, "trailing-bytes.state", trailing);
}

void audioSeeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        int format;
        int channels;
    } files[] = {
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2},
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
        {"pcm24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2},
        {"ulaw.au", SF_FORMAT_AU | SF_FORMAT_ULAW, 1},
        {"double.w64", SF_FORMAT_W64 | SF_FORMAT_DOUBLE, 2},
        {"float.rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 2},
        {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2},
        {"pcm16.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2},
    };
    // Room for 100 stereo frames. The sine peaks at 0.5, so the integer formats do not clip.
    std::vector<float> samples(2 * 100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(std::sin(double(i) * 0.1) * 0.5);
    for (const auto& f : files) {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = f.channels;
        info.format = f.format;
        SNDFILE* file = sf_open((folder + "/" + f.name).c_str(), SFM_WRITE, &info);
        // A format this libsndfile cannot write gives no seed, and the others are still made.
        if (!file)
            continue;
        // The count is in frames: 50 stereo or 100 mono frames, 100 floats either way.
        sf_writef_float(file, samples.data(), 100 / f.channels);
        sf_close(file);
    }
    // The FLAC as a streaming encoder leaves it: STREAMINFO's count of samples 0, length open.
    std::ifstream flac(folder + "/pcm16.flac", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. If the FLAC was
    // not written, the result is empty and the size check below skips the edit.
    Bytes open((std::istreambuf_iterator<char>(flac)), std::istreambuf_iterator<char>());
    if (open.size() > 26) {
        // The 36-bit sample count is the low half of byte 21 and bytes 22 to 25. The high half of
        // byte 21 belongs to the bits per sample and must stay.
        open[21] &= 0xf0;
        std::fill(open.begin() + 22, open.begin() + 26, 0);
        write(folder, "open-length.flac", open);
    }
}

} // namespace

void plughostSeeds(const std::string& root) {
    midiFileSeeds(root + "/midi_file_fuzz");
    stateFileSeeds(root + "/state_file_fuzz");
    audioSeeds(root + "/audio_header_fuzz");
}
