/*
 * Checks the control tree itself: geometry, repaint requests, ownership and painting. A change to
 * a control passes a dirty rectangle up through its parents to the root, which collects it until
 * the next render; the tests read the sum there and render to start afresh. Deletion is followed
 * through destruction counters and the interface's component list.
 */
#include <gtest/gtest.h>

#include "gui/offscreen/OffscreenInterface.h"
#include "support/ProbeControl.h"

using namespace gui;
using guitest::Log;
using guitest::ProbeControl;

namespace {

class ControlTreeTest : public ::testing::Test {
protected:
    OffscreenInterface ui{Rect(0, 0, 200, 100)};
    OffscreenControl* root = ui.getRootControl();
    Log log;

    ProbeControl* probe(const std::string& name, Control* parent, const Rect& area,
                        Color fill = Color()) {
        return new ProbeControl(&ui, log, name, parent, area, fill);
    }
    // What the window must repaint since the last render.
    Rect pendingRepaint() {
        // Read before rendering, which empties the rectangle. Each call therefore also clears the
        // state for the next check.
        Rect r = root->getRedrawRect();
        ui.render();
        return r;
    }
};

// Counts its destructions.
class CountedControl : public Control {
public:
    // The counter is held by reference and must outlive the control, including one that is left
    // for the interface to delete.
    CountedControl(UserInterface* ui, int& deleted) : Control(ui), deleted(deleted) {}
    ~CountedControl() override { ++deleted; }

private:
    int& deleted;
};

TEST_F(ControlTreeTest, GeometryHelpers) {
    ProbeControl* container = probe("container", root, Rect(5, 6, 105, 96));
    // The child is 31 x 11, odd on purpose: its centre is rounded down to 15,5. Its global
    // position adds the container's corner, (5 + 10, 6 + 20).
    ProbeControl* child = probe("child", container, Rect(10, 20, 41, 31));
    EXPECT_EQ(child->getPosition(), Point(10, 20));
    EXPECT_EQ(child->getGlobalPosition(), Point(15, 26));
    EXPECT_EQ(child->getClientCenter(), Point(15, 5));
    EXPECT_EQ(child->getClientRect(), Rect(0, 0, 31, 11));
    child->setPosition(Point(0, 0));
    EXPECT_EQ(child->bounds.get(), Rect(0, 0, 31, 11));
    EXPECT_EQ(root->getGlobalPosition(), Point(0, 0));
}

TEST_F(ControlTreeTest, SettingTheCurrentBoundsDoesNothing) {
    ProbeControl* a = probe("A", root, Rect(10, 10, 30, 30));
    ui.render();
    const int resized = a->resizedCount;
    // This overload takes position and size, so 10, 10, 20, 20 is the same area as Rect(10, 10,
    // 30, 30). The unchanged value must cause neither a resize call nor a repaint.
    a->setBounds(10, 10, 20, 20);
    EXPECT_EQ(a->resizedCount, resized);
    EXPECT_TRUE(pendingRepaint().isEmpty());
}

TEST_F(ControlTreeTest, MovingRepaintsOldAndNewAreaAfterOneResize) {
    ProbeControl* a = probe("A", root, Rect(10, 10, 30, 30));
    ui.render();
    const int resized = a->resizedCount;
    a->setPosition(Point(20, 10));
    EXPECT_EQ(a->resizedCount, resized + 1);
    // The union of the old area, 10 to 30, and the new one, 20 to 40. Without the old part the
    // control would leave its former image behind.
    EXPECT_EQ(pendingRepaint(), Rect(10, 10, 40, 30));
}

TEST_F(ControlTreeTest, HidingRepaintsAndInvisibleControlsIgnoreInvalidate) {
    ProbeControl* a = probe("A", root, Rect(10, 10, 30, 30));
    ui.render();
    a->visible = false;
    // The area it occupied has to be repainted to show what lies beneath. After that, an
    // invalidate on the hidden control must not even mark the control itself dirty.
    EXPECT_EQ(pendingRepaint(), Rect(10, 10, 30, 30));
    a->invalidate();
    EXPECT_TRUE(pendingRepaint().isEmpty());
    EXPECT_TRUE(a->getDirtyRect().isEmpty());
}

TEST_F(ControlTreeTest, InvisibleParentStopsTheDirtyRectangle) {
    ProbeControl* container = probe("container", root, Rect(10, 10, 100, 90));
    ProbeControl* child = probe("child", container, Rect(5, 5, 20, 20));
    ui.render();
    // Each parent adds its corner on the way up: 10 + 5 + 1 = 16 and 10 + 5 + 3 = 18.
    child->invalidate(Rect(1, 1, 3, 3));
    EXPECT_EQ(pendingRepaint(), Rect(16, 16, 18, 18));
    container->visible = false;
    // Clears the repaint caused by hiding the container, so that the check below sees the child's
    // request alone.
    ui.render();
    child->invalidate();
    EXPECT_TRUE(pendingRepaint().isEmpty());
}

TEST_F(ControlTreeTest, InvalidateIsClippedToTheClient) {
    ProbeControl* a = probe("A", root, Rect(10, 10, 30, 30));
    ui.render();
    // Clipped to the 20 x 20 client this is (0, 0, 5, 20), or (10, 10, 15, 30) in the window.
    a->invalidate(Rect(-5, -5, 5, 50));
    EXPECT_EQ(pendingRepaint(), Rect(10, 10, 15, 30));
}

TEST_F(ControlTreeTest, UpdateBracketCoalescesChanges) {
    ProbeControl* a = probe("A", root, Rect(10, 10, 30, 30));
    ui.render();
    {
        // The bracket lasts until its object is deleted. Until then changes gather in the control
        // and the root sees nothing; the deletion passes on one rectangle covering them, here (0,
        // 0, 6, 6), including the gap between the two.
        Update* bracket = a->beginUpdate();
        a->invalidate(Rect(0, 0, 2, 2));
        EXPECT_TRUE(root->getRedrawRect().isEmpty());
        a->invalidate(Rect(5, 5, 6, 6));
        delete bracket;
    }
    EXPECT_EQ(pendingRepaint(), Rect(10, 10, 16, 16));
}

TEST_F(ControlTreeTest, DeletingADialogDeletesItsChildren) {
    int deleted = 0;
    // A dialog fills the window and attaches itself to the root, at the end of the child list, so
    // no parent is set here.
    Dialog* dialog = new Dialog(&ui);
    EXPECT_EQ(dialog->bounds.get(), Rect(0, 0, 200, 100));
    EXPECT_EQ(root->getChildren().back(), dialog);
    Control* child = new CountedControl(&ui, deleted);
    child->parent = dialog;
    Control* grandchild = new CountedControl(&ui, deleted);
    grandchild->parent = child;
    delete dialog;
    // Child and grandchild both go: the dialog deletes its whole subtree, unlike the plain control
    // in the next test.
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_EQ(ui.getComponents().size(), 1u); // the root alone
}

TEST_F(ControlTreeTest, DeletingAPlainControlLeavesItsChildrenParentless) {
    int deleted = 0;
    ProbeControl* container = probe("container", root, Rect(0, 0, 50, 50));
    Control* child = new CountedControl(&ui, deleted);
    child->parent = container;
    delete container;
    EXPECT_EQ(deleted, 0);
    // Both the property and the applied parent must be cleared, or the surviving child would point
    // at a deleted control.
    EXPECT_EQ(child->parent.get(), nullptr);
    EXPECT_EQ(child->getAppliedParent(), nullptr);
    // The interface would delete it after the test, when its counter no longer exists.
    delete child;
    EXPECT_EQ(deleted, 1);
}

// A composite whose destructor takes a sibling with it.
class Composite : public Control {
public:
    Composite(UserInterface* ui, Control* partner) : Control(ui), partner(partner) {}
    ~Composite() override { delete partner; }

private:
    // Not cleared when the partner is deleted elsewhere, so the composite has to be destroyed
    // first.
    Control* partner;
};

TEST_F(ControlTreeTest, ChildDeletingASiblingDuringDeleteChildrenIsSafe) {
    Dialog* dialog = new Dialog(&ui);
    int deleted = 0;
    Control* partner = new CountedControl(&ui, deleted);
    Control* composite = new Composite(&ui, partner);
    // Attached before its partner, so it comes first in the dialog's child list. Its destructor
    // removes a later entry while that list is being worked through, and the partner must then not
    // be deleted a second time.
    composite->parent = dialog;
    partner->parent = dialog;
    delete dialog;
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(ui.getComponents().size(), 1u);
}

TEST_F(ControlTreeTest, PaintingHonoursOpacityClipAndVisibility) {
    ProbeControl* container = probe("container", root, Rect(10, 10, 60, 60), Color(0, 0, 0, 255));
    ProbeControl* child =
        probe("child", container, Rect(40, 40, 80, 80), Color(255, 255, 255, 255));
    child->opacity = 128; // 128 x 255 / 255
    // The child covers (50, 50) to (90, 90) in the window, but its container ends at 60. So (55,
    // 55) shows half-opaque white over black, and (65, 65) shows the root's grey.
    Bitmap* picture = ui.render();
    // mul[128][255] + mul[127][0]
    EXPECT_EQ(picture->getPixel(Point(55, 55)), Color(128, 128, 128, 255));
    // The part of the child outside its parent is not painted.
    EXPECT_EQ(picture->getPixel(Point(65, 65)), Color(192, 192, 192, 255));
    child->visible = false;
    picture = ui.render();
    EXPECT_EQ(picture->getPixel(Point(55, 55)), Color(0, 0, 0, 255));
    // Only the dirty part is repainted: paint something behind the tree's back and see it stay.
    picture->setPixel(Point(150, 80), Color(1, 2, 3, 255));
    // Marks only (10, 10) to (60, 60) dirty. The pixel at (150, 80) survives because the same
    // picture is kept from one render to the next.
    container->invalidate();
    picture = ui.render();
    EXPECT_EQ(picture->getPixel(Point(150, 80)), Color(1, 2, 3, 255));
    EXPECT_EQ(picture->getPixel(Point(12, 12)), Color(0, 0, 0, 255));
}

} // namespace
