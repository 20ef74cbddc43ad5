#pragma once

#include "hostsdk/HostInterface.h"
#include "tools/plughost/Controls.h"
#include "tools/plughost/Options.h"
#include "tools/plughost/Session.h"
#include "tools/plughost/Signal.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace plughost {

// What the editor's two forms share: the session, its input repeated for as long as the editor
// is open, the blocks rendered and the controls the plug-in changed meanwhile.
class EditorSession : private hostsdk::HostListener {
public:
    EditorSession(const EditorOptions& options, const std::string& bundlePath);
    ~EditorSession() override;

    hostsdk::HostProcess* process() const { return session->process; }
    std::string plugInName() const { return session->plugInName(); }
    int blockFrames() const { return options.block; }
    int rate() const { return sampleRate; }

    // Renders the next `frames` of the input (at most one block); the output is discarded.
    void renderBlock(int frames);
    // Renders whole blocks for that long, the last one shorter.
    void renderMilliseconds(int milliseconds);

    // From now on every control the plug-in sets is noted.
    void listen();
    // Stops listening; writes --state-out and prints the controls that changed.
    void finish();

private:
    void ControlTouched(int32_t) override {}
    void ControlReleased(int32_t) override {}
    void ControlChanged(int32_t control, int32_t value) override;

    RenderOptions options;
    int sampleRate = 0;
    std::unique_ptr<Signal> input;
    long long inputLeft = 0;
    std::unique_ptr<Session> session;
    std::unique_ptr<Controls> controls;
    bool monoInput = false;
    long long position = 0;
    std::vector<float> buffers[4];
    std::unique_ptr<std::atomic<bool>[]> changed;
    int32_t numControls = 0;
    bool listening = false;
};

} // namespace plughost
