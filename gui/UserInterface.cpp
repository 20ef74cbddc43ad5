#include "gui/UserInterface.h"

#include <algorithm>

#include "foundation/NotifyEvent.h"
#include "gui/Bitmap.h"
#include "gui/Component.h"
#include "gui/Timer.h"

namespace gui {

// --- EventDispatcher ---

UserInterface::EventDispatcher::EventDispatcher() = default;

void UserInterface::EventDispatcher::release() {
    if (--references == 0)
        delete this;
}

void UserInterface::EventDispatcher::registerListener(Listener* listener) {
    listeners.push_back(listener);
}

void UserInterface::EventDispatcher::unregisterListener(Listener* listener) {
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

bool UserInterface::EventDispatcher::postEvent(int code, int argument) {
    return queue.add(Event{code, argument});
}

bool UserInterface::EventDispatcher::isRegistered(Listener* listener) const {
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

// Delivery walks a snapshot of the list and skips whoever left it meanwhile, so a listener that
// unregisters itself or others, or destroys the user interface, never causes a second call, a
// call to a departed listener or a read past the list. A listener registered during a delivery
// is not called for that event.
void UserInterface::EventDispatcher::sendEvent(int code, int argument) {
    addRef();
    const std::vector<Listener*> snapshot = listeners;
    for (std::size_t i = snapshot.size(); i-- > 0;) {
        if (detached)
            break;
        if (isRegistered(snapshot[i]))
            snapshot[i]->receiveEvent(code, argument);
    }
    release();
}

void UserInterface::EventDispatcher::dispatchPostedEvents() {
    Event event;
    while (!detached && queue.retrieve(event))
        sendEvent(event.code, event.argument);
}

void UserInterface::EventDispatcher::showHint(const std::string& text) {
    addRef();
    const std::string shown = text; // text may live in a user interface that a listener deletes
    const std::vector<Listener*> snapshot = listeners;
    for (Listener* listener : snapshot) {
        if (detached)
            break;
        if (isRegistered(listener))
            listener->showHint(shown);
    }
    release();
}

void UserInterface::EventDispatcher::detach() {
    detached = true;
    listeners.clear();
}

// --- UserInterface ---

UserInterface::UserInterface() : dispatcher(new EventDispatcher()) {}

UserInterface::~UserInterface() {
    destroyComponents();
    delete backgroundBitmap;
    backgroundBitmap = nullptr;
    dispatcher->detach();
    dispatcher->release();
}

void UserInterface::destroyComponents() {
    destroying = true;
    // Indexed afresh: a component deleted by another's destructor only nulls its slot.
    for (std::size_t i = 0; i < components.size(); ++i)
        if (Component* component = components[i])
            delete component;
    components.clear();
}

void UserInterface::setBackgroundBitmap(Bitmap* bitmap) {
    if (bitmap == backgroundBitmap)
        return;
    delete backgroundBitmap;
    backgroundBitmap = bitmap;
}

void UserInterface::addComponent(Component* component) {
    components.push_back(component);
}

void UserInterface::removeComponent(Component* component) {
    if (eventTimer && component == static_cast<Component*>(eventTimer))
        eventTimer = nullptr;
    if (hintTimer && component == static_cast<Component*>(hintTimer))
        hintTimer = nullptr;
    auto it = std::find(components.begin(), components.end(), component);
    if (it == components.end())
        return;
    if (destroying)
        *it = nullptr;
    else
        components.erase(it);
}

void UserInterface::registerListener(Listener* listener) {
    if (!eventTimer && !destroying) {
        eventTimer = createTimer();
        eventTimer->interval = 50;
        eventTimer->onTimer = makeHandler(this, &UserInterface::handleEventTimer);
        eventTimer->enabled = true;
    }
    dispatcher->registerListener(listener);
}

void UserInterface::unregisterListener(Listener* listener) {
    dispatcher->unregisterListener(listener);
}

bool UserInterface::postEvent(int code, int argument) {
    return dispatcher->postEvent(code, argument);
}

void UserInterface::sendEvent(int code, int argument) {
    dispatcher->sendEvent(code, argument);
}

void UserInterface::setCurrentHint(const std::string& text) {
    if (!hintsEnabled || destroying)
        return;
    if (!hintTimer) {
        hintTimer = createTimer();
        hintTimer->interval = 1500;
        hintTimer->onTimer = makeHandler(this, &UserInterface::handleHintTimer);
    }
    if (text.empty()) {
        if (hintTimer->enabled)
            hintTimer->enabled = false;
        dispatcher->showHint("");
        return;
    }
    currentHint = text;
    // Restarted, so the wait begins anew.
    hintTimer->enabled = false;
    hintTimer->enabled = true;
}

// Nothing of this object is touched once delivery has begun: a listener may destroy it.
void UserInterface::handleEventTimer(void*) {
    EventDispatcher* d = dispatcher;
    d->addRef();
    d->dispatchPostedEvents();
    d->release();
}

void UserInterface::handleHintTimer(void*) {
    if (hintTimer && hintTimer->enabled)
        hintTimer->enabled = false; // each hint fires once
    EventDispatcher* d = dispatcher;
    const std::string text = currentHint;
    d->addRef();
    d->showHint(text);
    d->release();
}

} // namespace gui
