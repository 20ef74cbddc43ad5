/*
 * Produces short MIDI messages stamped with frame positions, from a file or from a program number.
 * readMidiFile checks the header tag, lets libsmf parse the file and turn its tempo map into
 * seconds, then converts those to frames in time order. programChangeEvents needs no file and puts
 * its messages at frame 0.
 */
#include "tools/plughost/MidiEvents.h"

#include "tools/plughost/HostError.h"

#include <smf.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

namespace plughost {
namespace {

struct SmfDeleter {
    void operator()(smf_t* smf) const { smf_delete(smf); }
};

// libsmf reports its complaints through GLib's log; the program reports one line of its own.
void quietLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

} // namespace

std::vector<TimedMidiEvent> readMidiFile(const std::string& path, int rate) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw HostError("cannot open MIDI file " + path);
    // The library is spared files that are plainly something else.
    char tag[4] = {};
    if (!file.read(tag, sizeof(tag)) || std::string(tag, sizeof(tag)) != "MThd")
        throw HostError("cannot read MIDI file " + path + ": not a Standard MIDI File");
    // This handler is process-wide and stays in place after the function returns.
    g_log_set_default_handler(quietLog, nullptr);
    std::unique_ptr<smf_t, SmfDeleter> smf(smf_load(path.c_str()));
    if (!smf)
        throw HostError("cannot read MIDI file " + path + ": not a Standard MIDI File");
    std::vector<TimedMidiEvent> events;
    while (smf_event_t* event = smf_get_next_event(smf.get())) {
        if (smf_event_is_metadata(event) || event->midi_buffer_length < 1)
            continue;
        uint8_t status = event->midi_buffer[0];
        // Besides system-exclusive messages, this drops data whose first byte lacks the top bit
        // and so is no status byte.
        if (status == 0xF0 || status == 0xF7 || !(status & 0x80))
            continue;
        TimedMidiEvent timed;
        timed.frame = std::llround(std::max(0.0, event->time_seconds) * rate);
        timed.length = uint32_t(std::min(event->midi_buffer_length, 3));
        // The bytes are copied because the event belongs to the smf object, which is freed on
        // return.
        std::copy_n(event->midi_buffer, timed.length, timed.bytes);
        events.push_back(timed);
    }
    // Stability matters for messages on the same frame: a bank select must stay ahead of its
    // program change.
    std::stable_sort(
        events.begin(), events.end(),
        [](const TimedMidiEvent& a, const TimedMidiEvent& b) { return a.frame < b.frame; });
    return events;
}

std::vector<TimedMidiEvent> programChangeEvents(int program) {
    // Program 300 is bank 2, program 44: controller 0 gets 0, controller 32 gets 2, then program
    // change 44. Programs below 128 send the program change alone.
    int bank = program / 128;
    std::vector<TimedMidiEvent> events;
    if (bank > 0) {
        events.push_back({0, 3, {0xB0, 0, uint8_t(bank / 128)}});
        events.push_back({0, 3, {0xB0, 32, uint8_t(bank % 128)}});
    }
    events.push_back({0, 2, {0xC0, uint8_t(program % 128), 0}});
    return events;
}

} // namespace plughost
