/*
 * Feeds a looping input through the plug-in block by block and reports which controls changed
 * while its editor was open. The input is opened first because its rate sets the session's.
 * Rendering moves two counters: the frames left before the input restarts, and a position that
 * keeps growing across restarts and drives the transport. The opening values must be noted before
 * any edit, since the closing report compares against them.
 */
#include "tools/plughost/EditorSession.h"

#include "tools/plughost/HostError.h"
#include "tools/plughost/Transport.h"

#include <algorithm>
#include <cstdio>

namespace plughost {
namespace {

// A built-in signal lasts this long before it starts again.
constexpr double cBuiltInSeconds = 4.0;

} // namespace

EditorSession::EditorSession(const EditorOptions& editorOptions, const std::string& bundlePath)
    : options(editorOptions.session) {
    input = openInput(options, cBuiltInSeconds);
    sampleRate = input->rate();
    inputLeft = input->frames();
    session = openSession(options, bundlePath, sampleRate);
    // Controls keeps a bare pointer to the session's process; declared after session, it is
    // destroyed before it.
    controls = std::make_unique<Controls>(session->process);
    monoInput = session->monoInput();
    for (std::vector<float>& buffer : buffers)
        buffer.assign(size_t(std::max(options.block, 1)), 0.0f);
    numControls = session->process->GetNumControls();
}

EditorSession::~EditorSession() = default;

void EditorSession::renderBlock(int frames) {
    frames = std::clamp(frames, 0, options.block);
    float* in[2] = {buffers[0].data(), buffers[1].data()};
    float* out[2] = {buffers[2].data(), buffers[3].data()};
    for (int done = 0; done < frames;) {
        // Without this case a rewind would leave inputLeft at 0 and the loop would never advance.
        if (input->frames() == 0) { // an empty input plays as silence
            std::fill(in[0] + done, in[0] + frames, 0.0f);
            std::fill(in[1] + done, in[1] + frames, 0.0f);
            break;
        }
        if (inputLeft <= 0) { // the input starts again
            input->rewind();
            inputLeft = input->frames();
        }
        // A block can span several restarts: with a 100-frame input, 256 frames are read as 100,
        // 100 and 56, leaving 44 for the next block.
        size_t count = size_t(std::min<long long>(frames - done, inputLeft));
        input->read(in[0] + done, in[1] + done, count);
        inputLeft -= (long long)count;
        done += int(count);
    }
    // The average is written over the left buffer, which then goes in alone.
    if (monoInput)
        for (int i = 0; i < frames; ++i)
            in[0][i] = (in[0][i] + in[1][i]) * 0.5f;
    const float* inputs[2] = {in[0], monoInput ? nullptr : in[1]};
    hostsdk::TransportState transport = transportAt(
        position, sampleRate, options.tempo, options.meterNumerator, options.meterDenominator);
    check(session->process, session->process->Render(inputs, out, frames, nullptr, 0, &transport),
          "rendering failed");
    position += frames;
}

void EditorSession::renderMilliseconds(int milliseconds) {
    // Widened before multiplying, as an hour at 44100 Hz overflows int. A fraction of a frame is
    // dropped on each call: 1 ms at 44100 Hz renders 44 frames.
    long long frames = (long long)milliseconds * sampleRate / 1000;
    for (; frames > 0; frames -= options.block)
        renderBlock(int(std::min<long long>(frames, options.block)));
}

void EditorSession::noteOpeningValues() {
    openingValues.assign(size_t(std::max(numControls, 0)), 0);
    for (int32_t control = 1; control <= numControls; ++control)
        session->process->GetControlValue(control, &openingValues[size_t(control - 1)]);
}

void EditorSession::finish(OutputSet& outputs, OutputFile* state,
                           const std::function<void()>& write) {
    try {
        if (write)
            write();
        writeStateFile(state, session->process);
        outputs.commit();
    } catch (const HostError&) {
        // The changes are printed on this path as well, then the error goes on to the caller.
        printChanges();
        throw;
    }
    printChanges();
}

void EditorSession::printChanges() const {
    for (int32_t control = 1; control <= numControls; ++control) {
        int32_t value = 0;
        session->process->GetControlValue(control, &value);
        // If the opening values were never noted the vector is empty, and every control is
        // printed.
        if (size_t(control - 1) < openingValues.size() &&
            value == openingValues[size_t(control - 1)])
            continue;
        std::printf("%s = %s\n", controls->name(control).c_str(),
                    controls->describeValue(control, value).c_str());
    }
    std::fflush(stdout);
}

} // namespace plughost
