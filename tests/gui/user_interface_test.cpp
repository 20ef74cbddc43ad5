/*
 * Checks event delivery, hints, component ownership and timers of the offscreen user interface.
 * Time is simulated: advanceTime moves the interface's clock and runs the timers that fall due, so
 * the tests can check exact milliseconds without waiting. Posted events wait for the event timer,
 * sent events go out at once, and a hint waits for a timer of its own. The recording listeners
 * write what they receive into one shared record, which shows the order between listeners, and a
 * test empties it after each step. Several listeners change the listener list, or destroy the
 * interface, in the middle of a delivery.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Timer.h"
#include "gui/offscreen/OffscreenBitmap.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "gui/offscreen/OffscreenTimer.h"
#include "support/ProbeControl.h"

using namespace gui;

namespace {

using Record = std::vector<std::string>;

// Writes every delivery, with its name and the clock's time, into a shared record.
class RecordingListener : public UserInterface::Listener {
public:
    // The interface is held as a plain pointer that is not cleared when the fixture resets its
    // own, so no delivery may reach this listener after the interface is gone.
    RecordingListener(Record& record, const std::string& name, OffscreenInterface* ui)
        : record(record), name(name), ui(ui) {}
    void receiveEvent(int code, int argument) override {
        // An entry reads name, code/argument and time, such as "first 1/2 @100"; without an
        // interface the time is -1.
        record.push_back(name + " " + std::to_string(code) + "/" + std::to_string(argument) + " @" +
                         std::to_string(ui ? ui->getClock().getTime() : -1));
    }
    void showHint(const std::string& text) override {
        record.push_back(name + " hint '" + text + "' @" +
                         std::to_string(ui ? ui->getClock().getTime() : -1));
    }

private:
    Record& record;
    std::string name;
    OffscreenInterface* ui;
};

class UserInterfaceTest : public ::testing::Test {
protected:
    // Has to stay above the listeners: members are initialised in the order of declaration, and
    // both listeners take ui.get() and a reference to the record.
    std::unique_ptr<OffscreenInterface> ui =
        std::make_unique<OffscreenInterface>(Rect(0, 0, 100, 100));
    Record record;
    RecordingListener first{record, "first", ui.get()};
    RecordingListener second{record, "second", ui.get()};

    // Swapping empties the record, so each check sees just the deliveries since the previous one.
    Record take() {
        Record taken;
        taken.swap(record);
        return taken;
    }
};

TEST_F(UserInterfaceTest, TheFirstListenerStartsTheEventTimerOnce) {
    EXPECT_EQ(ui->getEventTimer(), nullptr);
    ui->registerListener(&first);
    Timer* timer = ui->getEventTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval.get(), 50);
    EXPECT_TRUE(timer->enabled);
    ui->registerListener(&second);
    // The same pointer shows that a second registration neither replaces nor adds an event timer.
    EXPECT_EQ(ui->getEventTimer(), timer);
}

TEST_F(UserInterfaceTest, PostedEventsArriveOnTheNextTickLastRegisteredFirst) {
    ui->postEvent(-1025, 7); // waits for the first registration
    ui->registerListener(&first);
    ui->registerListener(&second);
    ui->postEvent(-1026, 0);
    // The timer has run since the first registration at time 0, so 49 ms fall one short of its
    // first tick.
    ui->advanceTime(49);
    EXPECT_TRUE(take().empty());
    ui->advanceTime(1);
    // Events keep the order in which they were posted, and each goes to both listeners before the
    // next one starts. One tick empties the whole queue.
    EXPECT_EQ(take(), Record({"second -1025/7 @50", "first -1025/7 @50", "second -1026/0 @50",
                              "first -1026/0 @50"}));
    ui->postEvent(1, 2);
    ui->advanceTime(100);
    // Posted at 50, the event arrives at the next tick, 100. The tick at 150 finds the queue
    // empty, and the recorded time is that of the tick, not the 150 where the advance ends.
    EXPECT_EQ(take(), Record({"second 1/2 @100", "first 1/2 @100"}));
}

TEST_F(UserInterfaceTest, SendEventIsSynchronous) {
    ui->registerListener(&first);
    ui->registerListener(&second);
    ui->sendEvent(3, 4);
    // The clock has not moved, so these entries cannot come from the event timer.
    EXPECT_EQ(take(), Record({"second 3/4 @0", "first 3/4 @0"}));
    ui->unregisterListener(&second);
    ui->sendEvent(5, 6);
    EXPECT_EQ(take(), Record({"first 5/6 @0"}));
}

TEST_F(UserInterfaceTest, WithoutListenersNothingIsDelivered) {
    ui->postEvent(1, 1);
    // The event timer starts with the first registration, so no tick takes place here however far
    // the clock moves.
    ui->advanceTime(1000);
    ui->sendEvent(2, 2);
    EXPECT_TRUE(take().empty());
}

// Unregisters listeners while an event is being delivered.
class UnregisteringListener : public UserInterface::Listener {
public:
    UnregisteringListener(Record& record, UserInterface& ui) : record(record), ui(ui) {}
    // Filled in after construction, since the list may hold the listener itself. The pointers are
    // only passed on to unregisterListener, never deleted.
    std::vector<UserInterface::Listener*> victims;
    void receiveEvent(int, int) override {
        // Recorded before the removals, so the entry marks where in the delivery they happen.
        record.push_back("unregistering");
        for (auto* v : victims)
            ui.unregisterListener(v);
    }

private:
    Record& record;
    UserInterface& ui;
};

TEST_F(UserInterfaceTest, UnregisteringDuringDeliveryCallsNobodyTwiceAndNobodyGone) {
    RecordingListener third{record, "third", ui.get()};
    UnregisteringListener remover(record, *ui);
    ui->registerListener(&first);
    ui->registerListener(&second);
    ui->registerListener(&remover);
    ui->registerListener(&third);
    // Delivery runs third, remover, second, first. The remover takes out itself, second and
    // third (already called): first must still be called once, second not at all.
    remover.victims = {&second, &remover, &third};
    ui->sendEvent(1, 0);
    EXPECT_EQ(take(), Record({"third 1/0 @0", "unregistering", "first 1/0 @0"}));

    // Several at once, from the front of the list.
    ui->registerListener(&remover);
    ui->registerListener(&second);
    // The list is now first, remover, second, and delivery runs from its end. Second has had the
    // event when the remover empties the list, so first gets nothing.
    remover.victims = {&first, &remover, &second};
    ui->sendEvent(2, 0);
    EXPECT_EQ(take(), Record({"second 2/0 @0", "unregistering"}));
}

TEST_F(UserInterfaceTest, ListenerRegisteredDuringDeliveryWaitsForTheNextEvent) {
    struct Registering : UserInterface::Listener {
        UserInterface* ui;
        UserInterface::Listener* newcomer;
        void receiveEvent(int, int) override {
            if (newcomer)
                ui->registerListener(newcomer);
            // Cleared after use, so the second event does not register the newcomer again.
            newcomer = nullptr;
        }
    } registering;
    registering.ui = ui.get();
    registering.newcomer = &first;
    ui->registerListener(&registering);
    ui->sendEvent(1, 0);
    EXPECT_TRUE(take().empty());
    ui->sendEvent(2, 0);
    EXPECT_EQ(take(), Record({"first 2/0 @0"}));
}

// Destroys the user interface from inside a delivery.
class DestroyingListener : public UserInterface::Listener {
public:
    // Points at the owning pointer rather than the interface, so the reset destroys the interface
    // and leaves the test's pointer null to check.
    std::unique_ptr<OffscreenInterface>* owner;
    int received = 0;
    int hints = 0;
    void receiveEvent(int, int) override {
        ++received;
        owner->reset();
    }
    void showHint(const std::string& text) override {
        ++hints;
        // An empty text means the hint is being cleared; it is counted but leaves the interface
        // alive.
        if (!text.empty())
            owner->reset();
    }
};

TEST_F(UserInterfaceTest, ListenerDestroyingTheInterfaceFromThePostedEventTimer) {
    DestroyingListener destroyer;
    destroyer.owner = &ui;
    ui->registerListener(&first);
    // Events go to the last registered first, so the destroyer has to come after the listener that
    // must hear nothing.
    ui->registerListener(&destroyer);
    ui->postEvent(1, 0);
    ui->postEvent(2, 0);
    // The fixture's pointer turns null during the call, so the call goes through a copy. That copy
    // dangles once advanceTime returns and is not used again.
    OffscreenInterface* raw = ui.get();
    raw->advanceTime(50); // the event timer is deleted inside its own callback
    EXPECT_EQ(ui, nullptr);
    // One, not two: the second posted event is dropped with the interface.
    EXPECT_EQ(destroyer.received, 1);
    EXPECT_TRUE(take().empty()); // nothing more goes out from a destroyed interface
}

TEST_F(UserInterfaceTest, ListenerDestroyingTheInterfaceFromTheHintTimer) {
    DestroyingListener destroyer;
    destroyer.owner = &ui;
    // Registered first here, unlike in the event test, because hints go out in the order of
    // registration.
    ui->registerListener(&destroyer);
    ui->registerListener(&first);
    ui->setCurrentHint("help");
    OffscreenInterface* raw = ui.get();
    raw->advanceTime(1500);
    EXPECT_EQ(ui, nullptr);
    EXPECT_EQ(destroyer.hints, 1);
    EXPECT_TRUE(take().empty());
}

// --- hints ---

TEST_F(UserInterfaceTest, HintShowsAfter1500MillisecondsOnce) {
    ui->registerListener(&first);
    ui->registerListener(&second);
    ui->setCurrentHint("help");
    ui->advanceTime(1499);
    EXPECT_TRUE(take().empty());
    ui->advanceTime(1);
    // Hints reach the listeners in the order of registration, the reverse of events.
    EXPECT_EQ(take(), Record({"first hint 'help' @1500", "second hint 'help' @1500"}));
    ui->advanceTime(5000);
    EXPECT_TRUE(take().empty());
    // The timer switches itself off after showing the hint; left on, it would show it again every
    // 1500 ms.
    EXPECT_FALSE(ui->getHintTimer()->enabled);
}

TEST_F(UserInterfaceTest, HintClearedBeforeItsTimeIsNeverShown) {
    ui->registerListener(&first);
    ui->setCurrentHint("help");
    ui->advanceTime(1000);
    ui->setCurrentHint("");
    // Clearing tells the listeners at once with an empty text, even though this hint had not been
    // shown yet.
    EXPECT_EQ(take(), Record({"first hint '' @1000"}));
    ui->advanceTime(5000);
    EXPECT_TRUE(take().empty());
}

TEST_F(UserInterfaceTest, HintSetAgainRestartsTheWait) {
    ui->registerListener(&first);
    ui->setCurrentHint("one");
    ui->advanceTime(1000);
    ui->setCurrentHint("two");
    // The clock passes 1500, when "one" would have been due, and stops at 2499. Nothing has gone
    // out, so replacing a hint does not announce an empty one either.
    ui->advanceTime(1499);
    EXPECT_TRUE(take().empty());
    ui->advanceTime(1);
    EXPECT_EQ(take(), Record({"first hint 'two' @2500"}));
}

TEST_F(UserInterfaceTest, DisabledHintsAreIgnoredButAPendingOneStillShows) {
    ui->registerListener(&first);
    ui->hintsEnabled = false;
    ui->setCurrentHint("ignored");
    // The hint timer is created by the first accepted hint, so its absence proves the call was
    // turned away.
    EXPECT_EQ(ui->getHintTimer(), nullptr);
    EXPECT_EQ(ui->getCurrentHint(), "");
    ui->advanceTime(2000);
    EXPECT_TRUE(take().empty());

    ui->hintsEnabled = true;
    ui->setCurrentHint("pending");
    ui->advanceTime(500);
    ui->hintsEnabled = false;
    ui->setCurrentHint(""); // ignored: the pending hint is not cancelled
    ui->setCurrentHint("other");
    EXPECT_EQ(ui->getCurrentHint(), "pending");
    ui->advanceTime(1000);
    // Set at 2000 and due at 3500. The switch stops new calls to setCurrentHint, not a timer
    // already running.
    EXPECT_EQ(take(), Record({"first hint 'pending' @3500"}));
}

TEST_F(UserInterfaceTest, HoverAndPressDriveTheHint) {
    guitest::Log log;
    auto* a = new guitest::ProbeControl(ui.get(), log, "A", ui->getWindow(), Rect(0, 0, 50, 50));
    auto* b = new guitest::ProbeControl(ui.get(), log, "B", ui->getWindow(), Rect(50, 0, 100, 50));
    a->hint = "about A";
    b->hint = "about B";
    ui->registerListener(&first);
    ui->hoverTo(Point(10, 10));
    ui->advanceTime(1500);
    EXPECT_EQ(take(), Record({"first hint 'about A' @1500"}));
    ui->hoverTo(Point(60, 10)); // to B: cleared at once, B's 1500 ms later
    ui->advanceTime(1000);
    // The empty hint carries the time of the move, 1500. The hint for B is due at 3000 and the
    // clock is at 2500.
    EXPECT_EQ(take(), Record({"first hint '' @1500"}));
    ui->injectMouseDown(Point(60, 10)); // a press hides it and cancels the pending one
    ui->injectMouseUp(Point(60, 10));
    ui->advanceTime(3000);
    // One empty hint from the press at 2500 and none from the release; without the cancelling, B's
    // hint would appear at 3000.
    EXPECT_EQ(take(), Record({"first hint '' @2500"}));
    // The point lies outside the 100 by 100 interface, so no control is hovered. The empty hint
    // goes out although none is showing.
    ui->hoverTo(Point(500, 500));
    EXPECT_EQ(take(), Record({"first hint '' @5500"}));
}

// --- ownership and timers ---

class CountedComponent : public Component {
public:
    CountedComponent(UserInterface* ui, int& deleted) : Component(ui), deleted(deleted) {}
    ~CountedComponent() override {
        ++deleted;
        // Runs while the interface may be walking its own components; deleting a null partner does
        // nothing.
        delete partner;
    }
    Component* partner = nullptr; // deleted with this one

private:
    int& deleted;
};

class CountedBitmap : public OffscreenBitmap {
public:
    explicit CountedBitmap(int& deleted) : deleted(deleted) {}
    ~CountedBitmap() override { ++deleted; }

private:
    int& deleted;
};

TEST_F(UserInterfaceTest, DestructionDeletesRemainingComponentsTimersAndBackground) {
    int deleted = 0;
    new CountedComponent(ui.get(), deleted);
    Component* early = new CountedComponent(ui.get(), deleted);
    delete early; // its creator may delete it first
    EXPECT_EQ(deleted, 1);
    // One that takes a later one with it: the later slot is nulled, not deleted twice.
    auto* composite = new CountedComponent(ui.get(), deleted);
    // Created after its composite, so it sits later in the interface's list and is already gone
    // when the destruction gets there.
    composite->partner = new CountedComponent(ui.get(), deleted);
    ui->registerListener(&first);
    ui->setCurrentHint("x");
    // The interface takes over the bitmap and deletes it, which is the last 1 in the sum below.
    ui->setBackgroundBitmap(new CountedBitmap(deleted));
    const std::size_t components = ui->getComponents().size();
    EXPECT_EQ(components, 6u); // root, two counted, partner, two timers
    // Destroyed here rather than by the fixture, because the components count into a local
    // variable that ends with this test.
    ui.reset();
    // One deleted early, then the first component, the composite and its partner, then the bitmap:
    // 5.
    EXPECT_EQ(deleted, 1 + 3 + 1);
}

TEST_F(UserInterfaceTest, TimerFiresEveryIntervalWhileEnabled) {
    Timer* timer = ui->createTimer();
    EXPECT_FALSE(timer->enabled);
    EXPECT_EQ(timer->interval.get(), 1000);
    int fired = 0;
    struct Counter {
        int& n;
        void count(void*) { ++n; }
    } counter{fired};
    timer->onTimer = makeHandler(&counter, &Counter::count);
    timer->interval = 30;
    ui->advanceTime(100);
    EXPECT_EQ(fired, 0);
    timer->enabled = true;
    ui->advanceTime(100);
    // Enabled at 100, the timer fires at 130, 160 and 190.
    EXPECT_EQ(fired, 3);
    timer->interval = 50; // restarts with the new period
    // Ten milliseconds had passed since the last firing. Carried over into the new period they
    // would make it fire at 240, so silence up to 249 shows a full restart.
    ui->advanceTime(49);
    EXPECT_EQ(fired, 3);
    ui->advanceTime(1);
    EXPECT_EQ(fired, 4);
    timer->interval = 0; // not installed
    // The timer is still enabled, so the zero interval alone keeps it from running. The cast
    // relies on the offscreen interface creating timers of this type.
    EXPECT_FALSE(static_cast<OffscreenTimer*>(timer)->isRunning());
    ui->advanceTime(1000);
    EXPECT_EQ(fired, 4);
    delete timer; // a component may go before its user interface
}

TEST_F(UserInterfaceTest, MessagesAreRecorded) {
    ui->showMessage("Disk full");
    EXPECT_EQ(ui->getMessages(), std::vector<std::string>({"Disk full"}));
}

} // namespace
