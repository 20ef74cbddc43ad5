#include "tools/plughost/Editor.h"

#include "foundation/PngEncoder.h"
#include "tools/plughost/EditorScript.h"
#include "tools/plughost/EditorSession.h"
#include "tools/plughost/EditorWindow.h"
#include "tools/plughost/EndSignals.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/OutputSet.h"

#include <memory>
#include <vector>

namespace plughost {
namespace {

// The view drawn into the host's pixels, written as an RGB PNG.
void writeScreenshot(OutputFile& file, const std::vector<unsigned char>& rgba, int width,
                     int height) {
    std::vector<unsigned char> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    const std::string png = encodePng(width, height, rgb.data(), rgb.size());
    if (png.empty())
        throw HostError("cannot encode the screenshot");
    file.write(std::vector<uint8_t>(png.begin(), png.end()));
    file.finish();
}

// Script time drives audio and the editor's clock alike, so a run repeats exactly. The keys
// held at a press stay held until its release. Ends with the screenshot, the state and the
// changes written.
void runHeadless(EditorSession& session, const std::vector<ScriptAction>& script,
                 OutputFile& screenshot, OutputFile* state, OutputSet& outputs) {
    hostsdk::HostProcess* process = session.process();
    int32_t width = 0, height = 0;
    check(process, process->GetViewSize(&width, &height), "the plug-in has no view");
    if (width <= 0 || height <= 0)
        throw HostError("the plug-in's view has no size");
    OpaqueWindowPtr window;
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4, 0);
    window.pixels = pixels.data();
    window.width = width;
    window.height = height;
    OpaqueGrafPtr port{&window};
    session.noteOpeningValues();
    check(process, process->OpenView(&port), "the editor cannot open");
    try {
        hostsdk::ViewEvents* events = window.events;
        if (!events)
            throw HostError("the editor offers no events");
        int32_t held = 0;
        for (const ScriptAction& action : script) {
            int32_t result = 0;
            switch (action.kind) {
            case ScriptAction::cPress:
                held = action.modifiers & ~hostsdk::cModifierDouble;
                result = events->Mouse(hostsdk::cMousePress, action.x, action.y, action.modifiers);
                break;
            case ScriptAction::cDrag:
                result = events->Mouse(hostsdk::cMouseDrag, action.x, action.y, held);
                break;
            case ScriptAction::cRelease:
                result = events->Mouse(hostsdk::cMouseRelease, action.x, action.y, held);
                held = 0;
                break;
            case ScriptAction::cMove:
                result = events->Mouse(hostsdk::cMouseHover, action.x, action.y, 0);
                break;
            case ScriptAction::cWait:
                session.renderMilliseconds(action.milliseconds);
                result = events->AdvanceClock(action.milliseconds);
                break;
            }
            if (result != 0)
                throw HostError(std::string("the editor failed: ") + events->GetLastError());
        }
        Rect all{0, 0, int16_t(height), int16_t(width)};
        check(process, process->DrawView(&all), "the editor cannot draw");
    } catch (...) {
        process->CloseView();
        throw;
    }
    check(process, process->CloseView(), "the editor cannot close");
    session.finish(outputs, state, [&] { writeScreenshot(screenshot, pixels, width, height); });
}

} // namespace

void runEditor(const EditorOptions& options, const std::string& defaultBundle) {
    refuseSharedOutputs(
        {{"--screenshot", options.screenshot}, {"--state-out", options.session.stateOut}});
    // A bad script stops the run before anything is opened or written.
    std::vector<ScriptAction> script;
    if (!options.script.empty())
        script = readEditorScript(options.script);
    const std::string bundlePath =
        options.session.bundle.empty() ? defaultBundle : options.session.bundle;
    if (options.screenshot.empty()) {
        // From here a signal ends the session as closing the window does. The outputs, checked as
        // a render's are before anything opens, make their temporary files only now, so that no
        // signal leaves one behind.
        EndSignals signals;
        OutputSet outputs;
        OutputFile* state = addStateFile(outputs, options.session.stateOut);
        std::unique_ptr<EditorWindow> window = EditorWindow::open(signals); // before the session
        EditorSession session(options, bundlePath);
        const auto finish = [&] { session.finish(outputs, state); };
        std::string ended;
        {
            // The state lives in the plug-in: a signal still writes it while the main thread is
            // held (Xlib waiting for a server that does not answer, a dialog of the editor).
            EndSignals::Rescue rescue(signals, finish);
            ended = window->run(session, signals);
        }
        const std::string line =
            ended.empty() ? "" : ended + "; the session ended as when the window closes";
        signals.finish(finish);
        if (!line.empty())
            throw HostError(line);
    } else {
        // One that can never be written is refused before any editing.
        OutputSet outputs;
        OutputFile& screenshot = outputs.add(options.screenshot, "screenshot");
        OutputFile* state = addStateFile(outputs, options.session.stateOut);
        EditorSession session(options, bundlePath);
        runHeadless(session, script, screenshot, state, outputs);
    }
}

} // namespace plughost
