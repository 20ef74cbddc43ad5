#pragma once

#include <memory>
#include <string>

typedef struct _XDisplay Display;

namespace plughost {

class EditorSession;
class EndSignals;

// The editor in a top-level X11 window of its own, the plug-in's view its child, while an
// audio thread renders in real time.
class EditorWindow {
public:
    // Connects to $DISPLAY; throws HostError when there is no display, when its server does
    // not answer within cOpeningSeconds, or when one of `signals` comes while it does not. From
    // then on X errors (of requests on windows that went meanwhile) are noted, never an exit.
    static constexpr int cOpeningSeconds = 5;
    static std::unique_ptr<EditorWindow> open(const EndSignals& signals);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Shows the window with the editor in it until the session ends; then the editor closes
    // and the audio stops. "" when the window was closed; otherwise what ended it: the X
    // server gone, the window (or the editor's inside it) destroyed by another X client, the
    // editor or the input failing, or one of `signals`. Throws HostError when the editor
    // cannot open.
    std::string run(EditorSession& session, const EndSignals& signals);
    // The display's name, as Xlib gives it.
    std::string displayName() const;

private:
    class Watch;

    explicit EditorWindow(Display* display);
    static void connectionLost(Display*, void* window);
    // Makes and maps the window; false when the display was lost meanwhile.
    bool show(const std::string& title, int width, int height);
    // Asks the server, so that a connection that broke is noticed now.
    bool displayLost();
    // Asks the server whether the window still exists.
    bool windowDestroyed();
    // Why a connection was lost: the server gone (bothLost: ours and the editor's), or another
    // client closed one.
    std::string lossMessage(bool bothLost) const;

    Display* display;
    const std::string name; // the display's, also once it is closed
    unsigned long window = 0;
    unsigned long closeAtom = 0; // WM_DELETE_WINDOW
    bool lost = false;
    bool windowGone = false; // destroyed, by us or by another client
    bool closed = false;     // the watch closed the lost display
};

} // namespace plughost
