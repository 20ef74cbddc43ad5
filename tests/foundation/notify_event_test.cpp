/*
 * Checks an event that holds at most one handler and owns it. Handlers are either bound member
 * functions, made with makeHandler, or objects that count their own calls and deletions. Assigning
 * to the event replaces what it held, and firing it passes the sender on to the current handler.
 */
#include "foundation/NotifyEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records which method ran and with which sender, so a test can tell the base, derived and
// unrelated members apart.
struct Subscriber {
    virtual ~Subscriber() = default;
    virtual void clicked(void* sender) { calls.push_back({"base", sender}); }
    void other(void* sender) { calls.push_back({"other", sender}); }
    struct Call {
        const char* method;
        void* sender;
    };
    std::vector<Call> calls;
};

struct DerivedSubscriber : Subscriber {
    void clicked(void* sender) override { calls.push_back({"derived", sender}); }
};

// Counts its own deletion, to see that the event deletes the handlers it owns.
class CountedHandler : public NotifyEvent::Handler {
public:
    // The counters are held by reference because they are read after the handler is gone, so they
    // must be declared before the event that owns it.
    CountedHandler(int& fired, int& deleted) : fired(fired), deleted(deleted) {}
    ~CountedHandler() override { ++deleted; }
    void operator()(void*) override { ++fired; }

private:
    int& fired;
    int& deleted;
};

} // namespace

TEST(NotifyEvent, FiringWithoutHandlerDoesNothing) {
    NotifyEvent event;
    EXPECT_FALSE(event.isSet());
    event(nullptr);
}

TEST(NotifyEvent, CallsTheBoundMemberWithTheSender) {
    Subscriber subscriber;
    int sender = 0;
    NotifyEvent event;
    event = makeHandler(&subscriber, &Subscriber::other);
    event(&sender);
    ASSERT_EQ(subscriber.calls.size(), 1u);
    EXPECT_STREQ(subscriber.calls[0].method, "other");
    EXPECT_EQ(subscriber.calls[0].sender, &sender);
}

TEST(NotifyEvent, BoundVirtualMemberResolvesOnTheObject) {
    DerivedSubscriber subscriber;
    NotifyEvent event;
    // The template argument is given because the object is a DerivedSubscriber while the member
    // pointer belongs to Subscriber.
    event = makeHandler<Subscriber>(&subscriber, &Subscriber::clicked);
    event(nullptr);
    ASSERT_EQ(subscriber.calls.size(), 1u);
    EXPECT_STREQ(subscriber.calls[0].method, "derived");
}

TEST(NotifyEvent, SecondHandlerReplacesAndDeletesTheFirst) {
    int firstFired = 0, firstDeleted = 0, secondFired = 0, secondDeleted = 0;
    {
        // The inner scope ends the event's life before the last check.
        NotifyEvent event;
        event = new CountedHandler(firstFired, firstDeleted);
        event = new CountedHandler(secondFired, secondDeleted);
        // The old handler is deleted by the assignment itself, before the event fires again.
        EXPECT_EQ(firstDeleted, 1);
        event(nullptr);
        EXPECT_EQ(firstFired, 0);
        EXPECT_EQ(secondFired, 1);
        EXPECT_EQ(secondDeleted, 0);
    }
    EXPECT_EQ(secondDeleted, 1); // the event's destructor deletes what it holds
}

TEST(NotifyEvent, AssigningNullUnsubscribes) {
    int fired = 0, deleted = 0;
    NotifyEvent event;
    event = new CountedHandler(fired, deleted);
    event = nullptr;
    // The handler is gone as soon as null is assigned, not when the event is destroyed.
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(event.isSet());
    event(nullptr);
    EXPECT_EQ(fired, 0);
}
