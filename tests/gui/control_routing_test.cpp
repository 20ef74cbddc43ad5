/*
 * Drives synthetic pointer input through an offscreen window and checks which control receives it.
 * Probe controls write what reaches them to one log that the fixture shares among them, as text
 * such as "down child 20,20" with coordinates local to the control. A test builds a small tree
 * under the root, injects input, then drains the log and compares it exactly, so order matters as
 * much as content. Besides hit testing, the tests cover hover, capture, dragging, and controls
 * that are deleted or moved while the pointer is on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "gui/Menu.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "support/ProbeControl.h"

using namespace gui;
using guitest::Log;
using guitest::ProbeControl;

namespace {

class RoutingTest : public ::testing::Test {
protected:
    OffscreenInterface ui{Rect(0, 0, 200, 100)};
    // The same object as ui.getRootControl(), here as a plain Control. It is no probe, so input
    // that ends at the root leaves no trace in the log, and an empty log can mean that the root
    // took it.
    Control* root = ui.getWindow();
    Log log;

    // The tests do not have to delete a probe: the interface deletes the controls that are left
    // when it goes. The default fill is (0, 0, 0, 0), fully transparent.
    ProbeControl* probe(const std::string& name, Control* parent, const Rect& area,
                        Color fill = Color()) {
        return new ProbeControl(&ui, log, name, parent, area, fill);
    }
    // Press and release at one point, which makes a click on the control hit there, if it is still
    // there and takes input.
    void click(const Point& p) {
        ui.injectMouseDown(p);
        ui.injectMouseUp(p);
    }
    // Swapping with an empty log hands over the entries and clears the log in one step, so the
    // next expectation sees only what happened since. Called without using the result, it discards
    // setup noise.
    Log takeLog() {
        Log taken;
        taken.swap(log);
        return taken;
    }
    // Presses, releases and clicks only.
    Log takeActions() {
        Log kept;
        // Filters by prefix, so enter, leave and move entries are dropped. They are lost for good,
        // because takeLog has already emptied the log.
        for (const std::string& entry : takeLog())
            if (entry.rfind("down", 0) == 0 || entry.rfind("up", 0) == 0 ||
                entry.rfind("click", 0) == 0)
                kept.push_back(entry);
        return kept;
    }
};

// Who receives a press at the child's centre, for the opacity the child reports there, its
// threshold and its parent's opacity.
struct HitCase {
    // What the child reports for the pressed point, from 0 to 255. It is scaled by the parent's
    // opacity before the comparison: the child is hit when opacityAt x parentOpacity > threshold x
    // 255.
    int opacityAt;
    int threshold;
    int parentOpacity;
    bool childHit;
};

// Adds the table of cases to the routing fixture, so each HitCase runs with a fresh interface,
// tree and log.
class HitThresholdTest : public RoutingTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitThresholdTest, PressGoesToTheChildOnlyAboveTheThreshold) {
    const HitCase c = GetParam();
    ProbeControl* container = probe("container", root, Rect(10, 10, 110, 90));
    ProbeControl* child = probe("child", container, Rect(10, 10, 60, 60));
    child->opacityAt = c.opacityAt;
    child->mouseOpacityThreshold = c.threshold;
    container->opacity = c.parentOpacity;
    // The container is hit wherever it is not fully transparent, so a missed child leaves the
    // press to it.
    container->mouseOpacityThreshold = 0;
    child->logMoves = container->logMoves = false;

    // The container starts at (10, 10) and the child at (10, 10) inside it, so window point (40,
    // 40) is 30,30 for the container and 20,20 for the child. The logged coordinates thus confirm
    // the receiver as well as its name.
    ui.injectMouseDown(Point(40, 40));
    if (c.childHit)
        EXPECT_EQ(takeActions(), Log({"down child 20,20"}));
    else
        EXPECT_EQ(takeActions(), Log({"down container 30,30"}));
}

// The comparison is strict, and the cases sit on both sides of the limit. With a parent at 128, a
// threshold of 127 lets the press through, since 255 x 128 = 32640 exceeds 127 x 255 = 32385. A
// threshold of 255 can never be exceeded, which makes it the way to switch hits off.
INSTANTIATE_TEST_SUITE_P(Thresholds, HitThresholdTest,
                         ::testing::Values(HitCase{240, 240, 255, false}, // not above
                                           HitCase{241, 240, 255, true},
                                           HitCase{255, 255, 255, false}, // never hit
                                           HitCase{1, 0, 255, true},      // any opacity
                                           HitCase{0, 0, 255, false},
                                           HitCase{255, 240, 128, false}, // 128 x 255 < 240 x 255
                                           HitCase{255, 127, 128, true},
                                           HitCase{255, 240, 254, true},    // 254 x 255 > 240 x 255
                                           HitCase{255, 240, 240, false})); // 240 x 255, not above

TEST_F(RoutingTest, ClickThroughContainerHidesItsChildrenToo) {
    ProbeControl* container = probe("container", root, Rect(10, 10, 110, 90));
    probe("child", container, Rect(10, 10, 60, 60));
    // A container that is not hit itself stops the search there, so the child is not asked
    // although the point lies within it. The press falls to the root, hence the empty log.
    container->mouseOpacityThreshold = 255;
    click(Point(40, 40));
    EXPECT_EQ(takeActions(), Log());
}

TEST_F(RoutingTest, HiddenOrDisabledAncestorHidesItsSubtree) {
    ProbeControl* container = probe("container", root, Rect(10, 10, 110, 90));
    ProbeControl* child = probe("child", container, Rect(0, 0, 100, 80));
    ProbeControl* grandchild = probe("grandchild", child, Rect(0, 0, 100, 80));
    grandchild->logMoves = child->logMoves = container->logMoves = false;

    // The child and grandchild both start at their parent's origin, so (20, 20) less the
    // container's (10, 10) is 10,10 at all three levels. The deepest one wins.
    click(Point(20, 20));
    EXPECT_EQ(takeActions(),
              Log({"down grandchild 10,10", "up grandchild 10,10", "click grandchild"}));

    container->visible = false;
    click(Point(20, 20));
    EXPECT_EQ(takeActions(), Log());

    container->visible = true;
    container->enabled = false;
    click(Point(20, 20));
    EXPECT_EQ(takeActions(), Log());

    container->enabled = true;
    // Only the middle level is disabled now. The enabled grandchild goes with it, and the press
    // stops at the container, the deepest control still reachable.
    child->enabled = false;
    click(Point(20, 20));
    EXPECT_EQ(takeActions(),
              Log({"down container 10,10", "up container 10,10", "click container"}));
}

TEST_F(RoutingTest, OverlappingChildrenTheLaterOneIsHitAndPaintedOnTop) {
    ProbeControl* first = probe("first", root, Rect(0, 0, 50, 50), Color(255, 0, 0, 255));
    ProbeControl* second = probe("second", root, Rect(25, 25, 75, 75), Color(0, 0, 255, 255));
    first->logMoves = second->logMoves = false;
    // Inside the overlap, which runs from 25 to 50 on both axes. The second control was added
    // later and starts at 25, so it receives 5,5. The pixel check below uses the same point, to
    // keep hit order and paint order in step.
    ui.injectMouseDown(Point(30, 30));
    EXPECT_EQ(takeActions(), Log({"down second 5,5"}));

    Bitmap* picture = ui.render();
    EXPECT_EQ(picture->getPixel(Point(30, 30)), Color(0, 0, 255, 255));
    EXPECT_EQ(picture->getPixel(Point(10, 10)), Color(255, 0, 0, 255));
    EXPECT_EQ(picture->getPixel(Point(150, 90)), Color(192, 192, 192, 255)); // the root's grey
}

TEST_F(RoutingTest, EnterAndLeaveFollowThePointerAcrossSiblingsAndDepths) {
    ProbeControl* a = probe("A", root, Rect(0, 0, 100, 100));
    ProbeControl* a1 = probe("A1", a, Rect(10, 10, 50, 50));
    ProbeControl* b = probe("B", root, Rect(100, 0, 200, 100));
    a->logMoves = a1->logMoves = b->logMoves = false;

    ui.hoverTo(Point(5, 5));
    EXPECT_EQ(takeLog(), Log({"enter A"}));
    ui.hoverTo(Point(20, 20)); // descends: enter top-down
    EXPECT_EQ(takeLog(), Log({"enter A1"}));
    ui.hoverTo(Point(5, 5)); // back to the parent only
    EXPECT_EQ(takeLog(), Log({"leave A1"}));
    ui.hoverTo(Point(20, 20));
    // Drops the "enter A1" of the move back, which was checked above.
    takeLog();
    ui.hoverTo(Point(150, 50)); // to the sibling: the old chain leaves depth first
    EXPECT_EQ(takeLog(), Log({"leave A1", "leave A", "enter B"}));
    ui.hoverTo(Point(120, 50)); // within B: nothing
    EXPECT_EQ(takeLog(), Log());
    // Outside the 200 x 100 window there is no control to point at, so the root's mouse control
    // becomes null. It would be the root itself if the pointer were merely on a bare part of the
    // window.
    ui.hoverTo(Point(500, 500)); // out of the window
    EXPECT_EQ(takeLog(), Log({"leave B"}));
    EXPECT_FALSE(b->isMouseInside());
    EXPECT_EQ(root->getMouseControl(), nullptr);
}

TEST_F(RoutingTest, EnterAndLeaveEventsAroundTheHandlers) {
    ProbeControl* a = probe("A", root, Rect(0, 0, 100, 100));
    a->logMoves = false;
    // Writes to the same log as the probe, so that one comparison shows how events and virtual
    // handlers interleave: the event comes after the enter handler but before the leave handler.
    struct Events {
        Log& log;
        void entered(void*) { log.push_back("onMouseEnter"); }
        void left(void*) { log.push_back("onMouseLeave"); }
    } events{log};
    a->onMouseEnter = makeHandler(&events, &Events::entered);
    a->onMouseLeave = makeHandler(&events, &Events::left);
    ui.hoverTo(Point(5, 5));
    ui.hoverTo(Point(150, 50));
    EXPECT_EQ(takeLog(), Log({"enter A", "onMouseEnter", "onMouseLeave", "leave A"}));
}

TEST_F(RoutingTest, DragReleasedOutsideGivesNoClickInsideExactlyOne) {
    ProbeControl* a = probe("A", root, Rect(10, 10, 50, 50));
    ProbeControl* b = probe("B", root, Rect(100, 10, 150, 50));
    b->logMoves = false;

    // While A holds the capture, moves keep going to it in its own coordinates, even beyond its
    // edge: (120, 20) less (10, 10) is 110,10. No "enter B" or "leave A" appears. The release at a
    // new point first delivers a move to 110,20, then the up, and no click because that point is
    // outside A.
    ui.injectMouseDown(Point(20, 20));
    ui.injectMouseDrag(Point(120, 20)); // over B, but A holds the capture
    ui.injectMouseUp(Point(120, 30));
    EXPECT_EQ(takeLog(), Log({"enter A", "move A 10,10", "down A 10,10", "move A 110,10",
                              "move A 110,20", "up A 110,20"}));
    EXPECT_FALSE(a->hasMouseCapture());
    // With nobody holding the capture, the target falls back to the root rather than to null.
    EXPECT_EQ(ui.getRootControl()->getCaptureTarget(), root);

    // Leaving the control and coming back before the release still counts as a click, since the
    // place of the release decides. The click must be the last entry, after the up.
    ui.injectMouseDown(Point(20, 20));
    ui.injectMouseDrag(Point(120, 20));
    ui.injectMouseDrag(Point(30, 30));
    ui.injectMouseUp(Point(30, 30));
    Log l = takeLog();
    EXPECT_EQ(std::count(l.begin(), l.end(), "click A"), 1);
    EXPECT_EQ(l.back(), "click A");
    EXPECT_EQ(std::count(l.begin(), l.end(), "click B"), 0);
}

TEST_F(RoutingTest, OnlyThePrimaryButtonTakesTheCapture) {
    ProbeControl* a = probe("A", root, Rect(10, 10, 50, 50));
    // Calls the root directly, past the inject functions, because those take no button. The
    // secondary press comes first, while no capture exists that could hide a wrong result.
    root->doMouseDown(cSecondaryButton, Point(20, 20), 0);
    EXPECT_FALSE(a->hasMouseCapture());
    root->doMouseDown(cPrimaryButton, Point(20, 20), 0);
    EXPECT_TRUE(a->hasMouseCapture());
    EXPECT_EQ(ui.getRootControl()->getCaptureTarget(), a);
}

TEST_F(RoutingTest, DeletingTheCaptureHolderMidDragIsSafe) {
    ProbeControl* a = probe("A", root, Rect(10, 10, 50, 50));
    ProbeControl* b = probe("B", root, Rect(100, 10, 150, 50));
    b->logMoves = false;
    ui.injectMouseDown(Point(20, 20));
    ui.injectMouseDrag(Point(30, 30));
    // A holds the capture and the hover at this point. Its destructor has to give up the capture
    // and leave the parent's child list, or the drag below would be sent to a deleted control.
    delete a;
    EXPECT_EQ(ui.getRootControl()->getCaptureTarget(), root);
    EXPECT_EQ(root->getChildren(), std::vector<Control*>({b}));
    takeLog();

    ui.injectMouseDrag(Point(120, 20));
    ui.injectMouseUp(Point(120, 20)); // over B, which never saw the press: no click
    EXPECT_EQ(takeActions(), Log());
    // The interrupted press must have ended with the release; a root still waiting for one would
    // misroute the click that follows.
    EXPECT_EQ(ui.getRootControl()->getMouseState(), OffscreenControl::cInside);

    click(Point(120, 20)); // the next press works as usual
    EXPECT_EQ(takeActions(), Log({"down B 20,10", "up B 20,10", "click B"}));
}

TEST_F(RoutingTest, AControlDeletingItselfInItsClickHandlerIsSafe) {
    struct SelfDeleting {
        Control* control;
        // Runs while the release is still being dispatched, so after this returns the caller may
        // not touch the control any more.
        void clicked(void*) { delete control; }
    };
    ProbeControl* a = probe("A", root, Rect(10, 10, 50, 50));
    SelfDeleting handler{a};
    a->onClick = makeHandler(&handler, &SelfDeleting::clicked);
    int releases = 0;
    struct Counter {
        int& n;
        void count(void*) { ++n; }
    } counter{releases};
    // The interface's own release event shows that dispatch went on to its end after the control
    // had gone, and that it fired once.
    ui.onMouseUp = makeHandler(&counter, &Counter::count);
    click(Point(20, 20));
    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_EQ(releases, 1);
}

TEST_F(RoutingTest, SwallowedReleaseEndsThePressWithoutAClick) {
    ProbeControl* a = probe("A", root, Rect(10, 10, 50, 50));
    a->logMoves = false;
    ui.injectMouseDown(Point(20, 20));
    // A release whose position is not known arrives as -1,-1. That lies outside the control, so it
    // gets its up and loses the capture but is not clicked.
    ui.injectSwallowedMouseUp();
    EXPECT_EQ(takeLog(), Log({"enter A", "down A 10,10", "up A -1,-1"}));
    EXPECT_FALSE(a->hasMouseCapture());
    EXPECT_EQ(ui.getRootControl()->getLastMousePoint(), Point(-1, -1));
}

TEST_F(RoutingTest, HoverPollDeliversOnlyChangesAndOnceMoreAfterARelease) {
    ProbeControl* a = probe("A", root, Rect(0, 0, 100, 100));
    // Moves the pointer without sending anything; the poll on the 50 tick finds it. The second
    // tick sees the same point and stays silent, so one enter and one move are expected from two
    // ticks.
    ui.movePointer(Point(5, 5));
    ui.advanceTime(50);
    ui.advanceTime(50);
    EXPECT_EQ(takeLog(), Log({"enter A", "move A 5,5"}));
    click(Point(5, 5));
    takeLog();
    ui.advanceTime(50); // not moved, but a release forgets the last point
    EXPECT_EQ(takeLog(), Log({"move A 5,5"}));
    ui.advanceTime(50);
    EXPECT_EQ(takeLog(), Log());
    (void)a;
}

TEST_F(RoutingTest, MovableControlFollowsTheDrag) {
    ProbeControl* a = probe("A", root, Rect(10, 10, 50, 50));
    a->movable = true;
    a->logMoves = false;
    ui.injectMouseDown(Point(20, 20));
    // The control keeps the grabbed spot, 10,10 inside it, under the pointer: (30, 25) less (10,
    // 10) gives the new corner (20, 15), with the size unchanged. The release at (35, 25) applies
    // its own last step in the same way.
    ui.injectMouseDrag(Point(30, 25));
    EXPECT_EQ(a->bounds.get(), Rect(20, 15, 60, 55));
    ui.injectMouseUp(Point(35, 25));
    EXPECT_EQ(a->bounds.get(), Rect(25, 15, 65, 55));
    EXPECT_FALSE(a->isDragging());
}

TEST_F(RoutingTest, ReparentingAHoveredControlMakesTheNewParentPointAtIt) {
    ProbeControl* a = probe("A", root, Rect(0, 0, 100, 100));
    ProbeControl* c = probe("C", a, Rect(10, 10, 50, 50));
    ProbeControl* other = probe("other", root, Rect(100, 0, 200, 100));
    ui.hoverTo(Point(20, 20));
    EXPECT_EQ(a->getMouseControl(), c);
    takeLog();
    // Assigning the property moves the control at once while the pointer stays at (20, 20). C
    // takes its hover along to the new parent, although that point lies outside "other".
    c->parent = other;
    EXPECT_EQ(a->getMouseControl(), a); // the old parent takes the hover back
    EXPECT_EQ(other->getMouseControl(), c);
    EXPECT_EQ(takeLog(), Log()); // no enter or leave
}

// A container that stays while its children go: neither its hover nor the capture may still
// name one of them, or the next pointer event reaches freed memory.
TEST_F(RoutingTest, DeletingTheChildrenOfAHoveredContainerForgetsThem) {
    // Once with the pointer merely hovering and once with a press held, where the capture names a
    // deleted control as well. Both passes share one root, so A and B are deleted at the end of
    // each to start the next from an empty window.
    for (bool pressed : {false, true}) {
        ProbeControl* a = probe("A", root, Rect(0, 0, 100, 100));
        ProbeControl* c = probe("C", a, Rect(10, 10, 80, 80));
        ProbeControl* inner = probe("inner", c, Rect(10, 10, 50, 50));
        ProbeControl* b = probe("B", root, Rect(100, 0, 200, 100));
        a->logMoves = c->logMoves = inner->logMoves = b->logMoves = false;
        ui.hoverTo(Point(30, 30));
        if (pressed)
            ui.injectMouseDown(Point(30, 30));
        // Makes sure that the hover chain really runs A, C, inner; otherwise the deletion below
        // would prove nothing.
        ASSERT_EQ(a->getMouseControl(), c);
        ASSERT_EQ(c->getMouseControl(), inner);
        takeLog();

        a->deleteChildren();
        EXPECT_TRUE(a->getChildren().empty());
        // A control that is hovered itself, not through a child, names itself as its mouse
        // control.
        EXPECT_EQ(a->getMouseControl(), a) << pressed;
        EXPECT_EQ(ui.getRootControl()->getCaptureTarget(), root) << pressed;

        if (pressed) {
            // B gets the hover but no up or click, because it never saw the press.
            ui.injectMouseDrag(Point(150, 50));
            ui.injectMouseUp(Point(150, 50));
        } else {
            ui.hoverTo(Point(150, 50));
        }
        EXPECT_EQ(root->getMouseControl(), b) << pressed;
        EXPECT_EQ(takeActions(), Log()) << pressed;
        takeLog();
        delete a;
        delete b;
    }
}

TEST_F(RoutingTest, PopupOpensBelowTheControlInWindowCoordinates) {
    ProbeControl* container = probe("container", root, Rect(5, 5, 100, 100));
    ProbeControl* button = probe("button", container, Rect(10, 15, 40, 35));
    // The test keeps ownership of the menu, which must outlive popup() and the checks on what was
    // shown.
    std::unique_ptr<PopupMenu> menu(ui.createPopupMenu());
    menu->add(new MenuItem("one"));
    button->popup(menu.get());
    ASSERT_EQ(ui.getShownMenus().size(), 1u);
    // The button's corner is (5 + 10, 5 + 15) = (15, 20) in the window, and its size of 30 x 20
    // gives the area. The menu opens at the left edge, 5 below the bottom edge at 40, so at (15,
    // 45).
    EXPECT_EQ(ui.getShownMenus()[0].area, Rect(15, 20, 45, 40));
    EXPECT_EQ(ui.getShownMenus()[0].place, Point(15, 45));
}

} // namespace
