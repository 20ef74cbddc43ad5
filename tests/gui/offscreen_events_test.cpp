#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/offscreen/OffscreenInterface.h"
#include "support/ProbeControl.h"

using namespace gui;
using guitest::Log;
using guitest::ProbeControl;

namespace {

// The order in which the headless backend delivers raw window events, written as a table: each
// case injects its events into a window with control A at (10, 10, 50, 50) and expects exactly
// this log, where "onMouseUp" is the interface's event.
struct EventCase {
    const char* name;
    std::function<void(OffscreenInterface&)> inject;
    Log expected;
};

class EventOrderTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventOrderTest, DeliversInThePlatformOrder) {
    OffscreenInterface ui{Rect(0, 0, 200, 100)};
    Log log;
    new ProbeControl(&ui, log, "A", ui.getWindow(), Rect(10, 10, 50, 50));
    struct Releases {
        Log& log;
        void released(void*) { log.push_back("onMouseUp"); }
    } releases{log};
    ui.onMouseUp = makeHandler(&releases, &Releases::released);
    GetParam().inject(ui);
    EXPECT_EQ(log, GetParam().expected);
}

const EventCase cEventCases[] = {
    {"PressAndReleaseInside",
     [](OffscreenInterface& ui) {
         ui.injectMouseDown(Point(20, 20));
         ui.injectMouseUp(Point(20, 20));
     },
     {"enter A", "move A 10,10", "down A 10,10", "move A 10,10", "up A 10,10", "click A",
      "onMouseUp"}},
    {"PressDragOutsideRelease",
     [](OffscreenInterface& ui) {
         ui.injectMouseDown(Point(20, 20));
         ui.injectMouseDrag(Point(120, 20)); // the capture keeps the moves at A
         ui.injectMouseDrag(Point(-5, 150)); // outside the window too
         ui.injectMouseUp(Point(130, 30));
     },
     {"enter A", "move A 10,10", "down A 10,10", "move A 110,10", "move A -15,140", "move A 120,20",
      "up A 120,20", "onMouseUp"}},
    {"DragBackInsideClicks",
     [](OffscreenInterface& ui) {
         ui.injectMouseDown(Point(20, 20));
         ui.injectMouseDrag(Point(120, 20));
         ui.injectMouseUp(Point(25, 25));
     },
     {"enter A", "move A 10,10", "down A 10,10", "move A 110,10", "move A 15,15", "up A 15,15",
      "click A", "onMouseUp"}},
    {"SwallowedRelease",
     [](OffscreenInterface& ui) {
         ui.injectMouseDown(Point(20, 20));
         ui.injectSwallowedMouseUp();     // no move first, a point outside every control
         ui.injectMouseUp(Point(20, 20)); // the press is over: nothing more
     },
     {"enter A", "move A 10,10", "down A 10,10", "up A -1,-1", "onMouseUp"}},
    {"ReleaseWithoutPress", [](OffscreenInterface& ui) { ui.injectMouseUp(Point(20, 20)); }, {}},
    {"HoverDeliversOnlyChanges",
     [](OffscreenInterface& ui) {
         ui.movePointer(Point(20, 20));
         ui.advanceTime(50);
         ui.advanceTime(50); // still there
         ui.movePointer(Point(22, 20));
         ui.advanceTime(49); // not yet a tick
         ui.advanceTime(1);
     },
     {"enter A", "move A 10,10", "move A 12,10"}},
    {"HoverMovesAgainAfterARelease",
     [](OffscreenInterface& ui) {
         ui.movePointer(Point(20, 20));
         ui.advanceTime(50);
         ui.injectMouseDown(Point(20, 20));
         ui.advanceTime(50); // nothing while the button is down
         ui.injectMouseUp(Point(20, 20));
         ui.advanceTime(50); // the same point, but the release forgot it
         ui.advanceTime(50);
     },
     {"enter A", "move A 10,10", "move A 10,10", "down A 10,10", "move A 10,10", "up A 10,10",
      "click A", "onMouseUp", "move A 10,10"}},
    {"LeaveIsSentOnce",
     [](OffscreenInterface& ui) {
         ui.hoverTo(Point(20, 20));
         ui.leaveWindow();
         ui.leaveWindow();
         ui.hoverTo(Point(300, 20)); // outside the window as well
     },
     {"enter A", "move A 10,10", "leave A"}},
};

INSTANTIATE_TEST_SUITE_P(Offscreen, EventOrderTest, ::testing::ValuesIn(cEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OffscreenEvents, CapturedEventsArriveInTheNestedTargetsOwnCoordinates) {
    OffscreenInterface ui{Rect(0, 0, 200, 150)};
    Log log;
    ProbeControl* outer =
        new ProbeControl(&ui, log, "outer", ui.getWindow(), Rect(10, 20, 190, 140));
    ProbeControl* middle = new ProbeControl(&ui, log, "middle", outer, Rect(30, 5, 150, 100));
    ProbeControl* inner = new ProbeControl(&ui, log, "inner", middle, Rect(7, 11, 57, 61));
    outer->logMoves = middle->logMoves = false;
    // inner's origin lies at (10 + 30 + 7, 20 + 5 + 11) = (47, 36) in the window.
    ui.injectMouseDown(Point(50, 40));
    ASSERT_EQ(ui.getRootControl()->getCaptureTarget(), inner);
    ui.injectMouseDrag(Point(5, 130));
    ui.injectMouseUp(Point(197, 3));
    EXPECT_EQ(log,
              Log({"enter outer", "enter middle", "enter inner", "move inner 3,4", "down inner 3,4",
                   "move inner -42,94", "move inner 150,-33", "up inner 150,-33"}));
    EXPECT_EQ(ui.getRootControl()->getCaptureTarget(), ui.getWindow());
}

// A handler that deletes the whole user interface while the root is dispatching: nothing
// touches the root or the interface afterwards (the address sanitizer would see it).
class InterfaceKiller : public Control {
public:
    InterfaceKiller(OffscreenInterface* ui, std::unique_ptr<OffscreenInterface>& owner,
                    const std::string& when)
        : Control(ui), owner(owner), when(when) {
        parent = ui->getWindow();
        setBounds(0, 0, 100, 100);
    }
    void mouseMove(const Point&, ShiftState) override { kill("move"); }
    void mouseDown(MouseButton, const Point&, ShiftState) override { kill("down"); }
    void mouseUp(MouseButton, const Point&, ShiftState) override { kill("up"); }

private:
    void kill(const std::string& event) {
        if (event == when)
            owner.reset();
    }
    std::unique_ptr<OffscreenInterface>& owner;
    std::string when;
};

TEST(OffscreenEvents, AHandlerMayDeleteTheInterfaceDuringAnyDispatch) {
    for (const char* when : {"move", "down", "up"}) {
        auto ui = std::make_unique<OffscreenInterface>(Rect(0, 0, 100, 100));
        OffscreenInterface* raw = ui.get();
        new InterfaceKiller(raw, ui, when);
        raw->injectMouseDown(Point(10, 10));
        if (ui)
            raw->injectMouseUp(Point(10, 10));
        EXPECT_EQ(ui, nullptr) << when;
    }
    auto ui = std::make_unique<OffscreenInterface>(Rect(0, 0, 100, 100));
    OffscreenInterface* raw = ui.get();
    new InterfaceKiller(raw, ui, "move");
    raw->movePointer(Point(10, 10));
    raw->advanceTime(50); // the hover poll's move
    EXPECT_EQ(ui, nullptr);
}

} // namespace
