#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/LockFreeQueue.h"

namespace gui {

class Bitmap;
class Component;
class Control;
class PopupMenu;
class SaveDialog;
class SelectFolderDialog;
class Text;
class Timer;

// The toolkit's root object for one editor window: the abstract face of the platform (factory
// and window operations), the owner of every component made on it, the deliverer of events to
// its listeners and the keeper of the help hints. Everything runs on the GUI thread except
// postEvent.
class UserInterface {
public:
    // Implemented by the editor.
    class Listener {
    public:
        virtual void receiveEvent(int code, int argument) = 0;
        virtual void showHint(const std::string&) {} // "" hides the hint

    protected:
        virtual ~Listener() = default;
    };

    // Events posted by any thread wait in a lock-free queue until the GUI thread delivers them.
    // Reference counted, so that a delivery outlives a listener that destroys the user interface.
    class EventDispatcher {
    public:
        struct Event {
            int32_t code;
            int32_t argument;
        };

        EventDispatcher();
        EventDispatcher(const EventDispatcher&) = delete;
        EventDispatcher& operator=(const EventDispatcher&) = delete;

        void addRef() { ++references; }
        void release();
        void registerListener(Listener* listener);
        void unregisterListener(Listener* listener); // every occurrence
        bool postEvent(int code, int argument);      // any thread
        void sendEvent(int code, int argument);      // last registered first
        void dispatchPostedEvents();
        void showHint(const std::string& text); // first registered first
        // The user interface is gone: nothing more is delivered.
        void detach();

    private:
        virtual ~EventDispatcher() = default;
        bool isRegistered(Listener* listener) const;

        lockfree::Queue<Event> queue{4096};
        std::vector<Listener*> listeners;
        int references = 1;
        bool detached = false;
    };

    // While false, setCurrentHint does nothing; the editor clears it while its welcome text
    // occupies the hint window.
    bool hintsEnabled = true;

    UserInterface();
    virtual ~UserInterface();
    UserInterface(const UserInterface&) = delete;
    UserInterface& operator=(const UserInterface&) = delete;

    // The target of all mouse events until released (null releases).
    virtual void captureMouse(Control* control) = 0;
    virtual Bitmap* createBitmap() = 0;                         // owned by the caller
    virtual PopupMenu* createPopupMenu() = 0;                   // owned by the caller
    virtual SaveDialog* createSaveDialog() = 0;                 // owned by the caller
    virtual SelectFolderDialog* createSelectFolderDialog() = 0; // owned by the caller
    virtual Text* createText() = 0;                             // owned by the caller
    virtual Timer* createTimer() = 0; // disabled, 1000 ms; a component of this interface
    virtual Control* getWindow() = 0; // the root control
    virtual void showMessage(const std::string& text) = 0; // modal

    // Takes ownership; the root control paints it at (0, 0).
    void setBackgroundBitmap(Bitmap* bitmap);
    Bitmap* getBackgroundBitmap() const { return backgroundBitmap; }

    void addComponent(Component* component);
    void removeComponent(Component* component);
    const std::vector<Component*>& getComponents() const { return components; }
    bool isDestroying() const { return destroying; }

    void registerListener(Listener* listener);
    void unregisterListener(Listener* listener);
    bool postEvent(int code, int argument); // the one call another thread may make
    void sendEvent(int code, int argument);

    void setCurrentHint(const std::string& text);
    const std::string& getCurrentHint() const { return currentHint; }
    Timer* getEventTimer() const { return eventTimer; }
    Timer* getHintTimer() const { return hintTimer; }

    void handleEventTimer(void* sender);
    void handleHintTimer(void* sender);

protected:
    // Deletes the remaining components in creation order. A platform interface calls it first
    // in its own destructor, while the parts its components use still exist.
    void destroyComponents();

private:
    Bitmap* backgroundBitmap = nullptr;
    std::vector<Component*> components; // a slot is null once its component went during destruction
    std::string currentHint;
    bool destroying = false;
    EventDispatcher* dispatcher;
    Timer* eventTimer = nullptr;
    Timer* hintTimer = nullptr;
};

} // namespace gui
