#pragma once

// A single-subscriber callback slot. It owns its handler; assigning a new one deletes the old.
class NotifyEvent {
public:
    class Handler {
    public:
        virtual ~Handler() = default; // handlers are deleted through this base
        virtual void operator()(void* sender) = 0;
    };

    template <class T> class HandlerImpl : public Handler {
    public:
        using Method = void (T::*)(void* sender);
        HandlerImpl(T* object, Method method) : object(object), method(method) {}
        void operator()(void* sender) override { (object->*method)(sender); }

    private:
        T* object;
        Method method;
    };

    NotifyEvent() = default;
    NotifyEvent(const NotifyEvent&) = delete;
    NotifyEvent& operator=(const NotifyEvent&) = delete;
    ~NotifyEvent() { delete handler; }

    NotifyEvent& operator=(Handler* newHandler) {
        if (newHandler != handler) {
            delete handler;
            handler = newHandler;
        }
        return *this;
    }

    void operator()(void* sender) {
        if (handler)
            (*handler)(sender);
    }

    bool isSet() const { return handler != nullptr; }

private:
    Handler* handler = nullptr;
};

// Binds an object's member function: event = makeHandler(this, &Class::method);
template <class T> NotifyEvent::Handler* makeHandler(T* object, void (T::*method)(void*)) {
    return new NotifyEvent::HandlerImpl<T>(object, method);
}
