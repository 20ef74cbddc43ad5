#pragma once

#include <memory>
#include <string>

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

    enum Ending { cWindowClosed, cDisplayClosed };
    // Shows the window with the editor in it until the user closes it or the X server goes
    // away; then the editor closes and the audio stops. Throws HostError when the editor or
    // the audio fails.
    Ending run(EditorSession& session);
    std::string displayName() const;

private:
    explicit EditorWindow(Display* display);
    static void connectionLost(Display*, void* window);
    // Makes and maps the window; false when the display was lost meanwhile.
    bool show(const std::string& title, int width, int height);
    // Asks the server, so that a connection that broke is noticed now.
    bool displayLost();

    Display* display;
    unsigned long window = 0;
    unsigned long closeAtom = 0; // WM_DELETE_WINDOW
    bool lost = false;
};

} // namespace plughost
