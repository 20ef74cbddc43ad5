#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/NotifyEvent.h"
#include "gui/Geometry.h"
#include "gui/PlatformDialogs.h"
#include "gui/TimerSchedule.h"
#include "gui/UserInterface.h"

class FreeMonitor;
union _XEvent;

namespace gui {

class X11Connection;
class X11MessageBox;
class X11Root;

// The user interface of one editor in a window under X11: a child window of the host's window,
// on a connection of its own. The host drives it from its event loop: it waits until the
// connection's descriptor is readable or the timeout has passed, then calls dispatchEvents.
// Menus, message boxes and file dialogs run modal loops of their own on the same connection,
// in which the timers keep running and the editor window keeps being drawn.
class X11Interface : public UserInterface, private MessageBoxHost {
public:
    // A window of the backend that holds the input while it is open.
    class ModalHandler {
    public:
        // Every event goes to the innermost handler first; drawing events it does not take go
        // on to the outer ones and to the editor window. True when the event was taken.
        virtual bool handleEvent(_XEvent& event) = 0;
        virtual bool isDone() = 0;
        // A descriptor to wait on besides the connection (-1: none), and its reaction.
        virtual int getWaitDescriptor() { return -1; }
        virtual void descriptorReady() {}

    protected:
        virtual ~ModalHandler() = default;
    };

    NotifyEvent onMouseUp; // fired with the root after every release it delivers

    // The editor's window is made at bounds inside parentWindow (an X window of the host).
    // Throws std::runtime_error when the display cannot be opened or the parent does not exist.
    X11Interface(unsigned long parentWindow, const Rect& bounds,
                 const std::string& displayName = "");
    ~X11Interface() override;

    void captureMouse(Control* control) override;
    Bitmap* createBitmap() override;
    PopupMenu* createPopupMenu() override;
    SaveDialog* createSaveDialog() override;
    SelectFolderDialog* createSelectFolderDialog() override;
    Text* createText() override;
    Timer* createTimer() override;
    Control* getWindow() override;
    void showMessage(const std::string& text) override;

    // The event loop.
    int getFileDescriptor() const;
    int getTimeout() const; // milliseconds until the next timer, -1 when none runs
    // Handles the events already queued and the timers that are due, without waiting. The
    // interface may be gone when it returns (a handler deleted it).
    void dispatchEvents();
    // Waits at most maxWaitMilliseconds (-1: no limit) for an event or a timer, then dispatches.
    void processEvents(int maxWaitMilliseconds);
    // The X server went away: nothing more arrives, and modal loops end as dismissed.
    bool isDisplayLost() const;

    // For the backend's classes and the tests.
    X11Connection& getConnection() { return *connection; }
    X11Root* getRootControl() const { return rootControl; }
    unsigned long getEditorWindow() const;   // the editor's own window
    unsigned long getTopLevelWindow() const; // the host's top-level window that holds it
    TimerSchedule& getSchedule();
    // Runs a modal loop until the handler is done, the display is lost or the editor's window
    // is destroyed. False when the interface was deleted meanwhile; the caller then touches
    // nothing that belonged to it.
    bool runModal(ModalHandler& handler);
    // The handler is being deleted while its loop runs: the loop ends without asking it again.
    void abandonModal(ModalHandler* handler);
    X11MessageBox* getOpenMessageBox() const { return openMessageBox; }
    void rootControlDeleted(X11Root* root);

private:
    class Schedule;

    void showMessageBox(const std::string& text) override;
    void dispatchEvent(_XEvent& event);
    bool waitAndDispatch(int maxWaitMilliseconds, ModalHandler* modal);

    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<Schedule> schedule;
    X11Root* rootControl = nullptr;
    unsigned long topLevelWindow = 0;
    std::vector<ModalHandler*> modalStack;
    X11MessageBox* openMessageBox = nullptr;
    // Released as its owner releases it, also when the constructor throws (a root that cannot
    // be made in a host window that is gone).
    struct MonitorRelease {
        void operator()(FreeMonitor* monitor) const;
    };
    std::unique_ptr<FreeMonitor, MonitorRelease> freeMonitor;
};

} // namespace gui
