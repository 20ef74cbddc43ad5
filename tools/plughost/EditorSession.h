#pragma once

#include "hostsdk/HostInterface.h"
#include "tools/plughost/Controls.h"
#include "tools/plughost/InputSignal.h"
#include "tools/plughost/Options.h"
#include "tools/plughost/OutputSet.h"
#include "tools/plughost/Session.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plughost {

// What the editor's two forms share: the session, its input repeated for as long as the editor
// is open, the blocks rendered and the controls' values when the editor opened.
class EditorSession {
public:
    EditorSession(const EditorOptions& options, const std::string& bundlePath);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    hostsdk::HostProcess* process() const { return session->process; }
    std::string plugInName() const { return session->plugInName(); }
    int blockFrames() const { return options.block; }
    int rate() const { return sampleRate; }

    // Renders the next `frames` of the input (at most one block); the output is discarded.
    void renderBlock(int frames);
    // Renders whole blocks for that long, the last one shorter.
    void renderMilliseconds(int milliseconds);

    // The controls' values as the editor opens, against which the end is compared.
    void noteOpeningValues();
    // Writes the run's outputs (`write` first, then the state into `state` unless it is null),
    // commits them all, then prints "NAME = VALUE" for each control whose value differs from its
    // value when the editor opened (a control set and set back is not printed). The changes are
    // printed also when an output cannot be written, before the HostError goes on: they are the
    // user's record of the edits. Throws HostError.
    void finish(OutputSet& outputs, OutputFile* state, const std::function<void()>& write = {});

private:
    void printChanges() const;

    RenderOptions options;
    int sampleRate = 0;
    std::unique_ptr<InputSignal> input;
    long long inputLeft = 0;
    std::unique_ptr<Session> session;
    std::unique_ptr<Controls> controls;
    bool monoInput = false;
    long long position = 0;
    std::vector<float> buffers[4];
    std::vector<int32_t> openingValues; // of controls 1 to numControls
    int32_t numControls = 0;
};

} // namespace plughost
