#pragma once

#include <memory>

typedef struct _XDisplay Display;

namespace plughost {

class EditorSession;

// The editor in a top-level X11 window of its own, the plug-in's view its child, while an
// audio thread renders in real time.
class EditorWindow {
public:
    // Connects to $DISPLAY; throws HostError when there is no display.
    static std::unique_ptr<EditorWindow> open();
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Shows the window with the editor in it until the user closes it; then the editor closes
    // and the audio stops. Throws HostError.
    void run(EditorSession& session);

private:
    explicit EditorWindow(Display* display) : display(display) {}

    Display* display;
    unsigned long window = 0;
};

} // namespace plughost
