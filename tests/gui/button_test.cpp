/*
 * Drives push, toggle and select buttons through an offscreen interface and checks both their
 * reported state and the pixels they paint. The fixture's style uses flat, distinct colours, so a
 * single pixel tells which background or overlay was drawn. Pointer input enters through the
 * interface, and the recorder logs the events that come out. Tests adjust the style before
 * building a button from it and queue a menu answer before the press, because the menu opens and
 * closes inside that press. Some tests delete the button from within its own handler, while the
 * press is still being processed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/BinaryData.h"
#include "gui/Button.h"
#include "gui/Menu.h"
#include "gui/SelectButton.h"
#include "gui/Text.h"
#include "gui/ToggleButton.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "support/EditRecorder.h"
#include "support/SkinBitmaps.h"
#include "support/SkinBundle.h"

using namespace gui;
using guitest::Log;
using guitest::paintSolid;
using guitest::Recorder;
using guitest::shownAt;

namespace {

const Color cNormal(60, 60, 60, 255);
const Color cActive(0, 0, 200, 255);
const Color cDown(200, 0, 0, 255);
const Color cOverlayOff(0, 200, 0, 255);
const Color cOverlayOn(200, 200, 0, 255);
const Point cAt(10, 10); // where the tests place their button
// Inside the overlay as the style places it by default: left-aligned, centred vertically.
const Point cOverlaySpot = cAt + Point(2, 8);

// Buttons placed by this fixture cover (10, 10) to (40, 30) of a 200 by 100 window, so (20, 20) is
// inside and (150, 80) is outside.
class ButtonTest : public ::testing::Test {
protected:
    OffscreenInterface ui{Rect(0, 0, 200, 100)};
    // Members are initialised in declaration order, and makeStyle() passes &ui on, so ui has to
    // stay declared above style.
    Button::Style* style = makeStyle();
    Recorder recorder;

    // The backgrounds are 30 by 20 and the overlays 6 by 6; the expected coordinates throughout
    // the tests are worked out from these sizes.
    Button::Style* makeStyle() {
        auto* s = new Button::Style(&ui);
        paintSolid(s->backgroundNormal, 30, 20, cNormal);
        paintSolid(s->backgroundActive, 30, 20, cActive);
        paintSolid(s->backgroundDown, 30, 20, cDown);
        paintSolid(s->overlayOff, 6, 6, cOverlayOff);
        paintSolid(s->overlayOn, 6, 6, cOverlayOn);
        return s;
    }
    // Takes any control type and hands the same pointer back, so creation and placement fit in one
    // expression.
    template <class T> T* place(T* control) {
        control->parent = ui.getWindow();
        control->setPosition(cAt);
        return control;
    }
    Button* makeButton() {
        Button* b = place(new Button(&ui, style));
        b->onClick = makeHandler(&recorder, &Recorder::clicked);
        return b;
    }
    // Press and release at the same point, which counts as a click when the point is inside a
    // button.
    void click(const Point& p) {
        ui.injectMouseDown(p);
        ui.injectMouseUp(p);
    }
};

} // namespace

TEST_F(ButtonTest, TakesItsSizeAndSettingsFromTheStyle) {
    style->overlayAlignment = 2;
    style->overlayOffset = 4;
    style->captionOffset = -3;
    style->captionColor = Color(10, 20, 30, 255);
    Button button(&ui, style);
    // The size comes from the 30 by 20 background; no parent or position has been set, so the
    // corner is at 0, 0.
    EXPECT_EQ(button.bounds.get(), Rect(0, 0, 30, 20));
    EXPECT_EQ(button.overlayAlignment, 2);
    EXPECT_EQ(button.overlayOffset, 4);
    EXPECT_EQ(button.captionOffset, -3);
    EXPECT_EQ(button.text->color.get(), Color(10, 20, 30, 255));
    EXPECT_EQ(button.getStyle(), style);
}

TEST_F(ButtonTest, WithoutAStyleItMakesAnEmptyOneAndStaysEmpty) {
    Button button(&ui, nullptr);
    ASSERT_NE(button.getStyle(), nullptr);
    // The style made for a null argument belongs to this button's construction, not to the
    // fixture, whose style has sized bitmaps.
    EXPECT_NE(button.getStyle(), style);
    EXPECT_EQ(button.getStyle()->backgroundNormal->getWidth(), 0);
    EXPECT_TRUE(button.bounds.get().isEmpty());
}

TEST_F(ButtonTest, StateTransitionsFollowThePointerAndThePress) {
    Button* button = makeButton();
    // One row per pointer event, with the state and background expected after it. Rows depend on
    // the ones before them, since a drag only has meaning while a press is open.
    struct Step {
        const char* action;
        Point at;
        Button::State state;
        Color shown;
    } steps[] = {
        {"hover", Point(20, 20), Button::cActive, cActive},
        {"press", Point(20, 20), Button::cDown, cDown},
        {"drag", Point(100, 80), Button::cNormal, cNormal}, // pressed, outside
        {"drag", Point(25, 15), Button::cDown, cDown},      // pressed, back inside
        {"release", Point(25, 15), Button::cActive, cActive},
        {"hover", Point(150, 80), Button::cNormal, cNormal}, // left
        {"hover", Point(12, 12), Button::cActive, cActive},
        {"press", Point(12, 12), Button::cDown, cDown},
        {"drag", Point(150, 80), Button::cNormal, cNormal},
        {"release", Point(150, 80), Button::cNormal, cNormal}, // outside: no click
    };
    int n = 0;
    for (const Step& s : steps) {
        // Converted to a string so that the comparisons below look at the characters and not at
        // the pointers.
        const std::string action = s.action;
        if (action == "hover")
            ui.hoverTo(s.at);
        else if (action == "press")
            ui.injectMouseDown(s.at);
        else if (action == "drag")
            ui.injectMouseDrag(s.at);
        else
            ui.injectMouseUp(s.at);
        EXPECT_EQ(button->getState(), s.state) << "step " << n;
        // The pixel at (11, 11) is row 1 of the button, above the overlay's rows 7 to 12, so it
        // shows the background alone.
        EXPECT_EQ(shownAt(ui, Point(11, 11)), s.shown) << "step " << n;
        ++n;
    }
    // The table holds two presses but only the first is released inside, hence a single click.
    EXPECT_EQ(recorder.take(), Log({"click"}));
    EXPECT_FALSE(button->isPressed());
}

TEST_F(ButtonTest, AToggleFlipsOnAReleaseInsideAndShowsTheOnOverlay) {
    Button* button = makeButton();
    EXPECT_EQ(shownAt(ui, cOverlaySpot), cOverlayOff);
    click(Point(20, 20));
    // A plain button still clicks here but leaves its on flag alone; the same click flips it once
    // toggle is set.
    EXPECT_FALSE(button->on); // not a toggle
    EXPECT_EQ(button->getOverlayState(), 0);

    button->toggle = true;
    click(Point(20, 20));
    EXPECT_TRUE(button->on);
    EXPECT_EQ(button->getOverlayState(), 1);
    EXPECT_EQ(shownAt(ui, cOverlaySpot), cOverlayOn);

    ui.injectMouseDown(Point(20, 20));
    ui.injectMouseUp(Point(150, 80)); // released outside
    EXPECT_TRUE(button->on);

    button->toggle = false; // on without toggle shows the off overlay
    EXPECT_EQ(button->getOverlayState(), 0);
    EXPECT_EQ(shownAt(ui, cOverlaySpot), cOverlayOff);
}

// Alignment 0 is left, 1 centred and 2 right. For a 6 pixel overlay on a 30 pixel button with
// offset 3, the left edges are 3, 12 and 30 - 3 - 6 = 21. The offset has no effect on the centred
// case, and the unlisted value 7 is placed like 1.
TEST_F(ButtonTest, OverlayPlacesForEachAlignment) {
    Button* button = makeButton();
    button->overlayOffset = 3;
    struct Case {
        int alignment;
        int x; // left edge inside the button
    } cases[] = {{0, 3}, {1, 15 - 3}, {2, 30 - 3 - 6}, {7, 15 - 3}};
    for (const Case& c : cases) {
        button->overlayAlignment = c.alignment;
        const Point topLeft = cAt + Point(c.x, 10 - 3);
        EXPECT_EQ(shownAt(ui, topLeft), cOverlayOff) << c.alignment;
        // The overlay spans 6 pixels, so (5, 5) is its last pixel and (6, 6) the first one
        // diagonally past it; together with the pixel to the left this pins position and size.
        EXPECT_EQ(shownAt(ui, topLeft + Point(5, 5)), cOverlayOff) << c.alignment;
        EXPECT_EQ(shownAt(ui, topLeft + Point(-1, 0)), cNormal) << c.alignment;
        EXPECT_EQ(shownAt(ui, topLeft + Point(6, 6)), cNormal) << c.alignment;
    }
    // Pressed, the overlay sits one pixel lower and to the right.
    ui.injectMouseDown(cAt + Point(1, 1));
    // The loop ended on alignment 7, so the unpressed corner is at (12, 7). Moved by one pixel,
    // the overlay covers columns 13 to 18 and rows 8 to 13, which bares the old corner and takes
    // in (6, 6).
    const Point topLeft = cAt + Point(12, 7);
    EXPECT_EQ(shownAt(ui, topLeft), cDown);
    EXPECT_EQ(shownAt(ui, topLeft + Point(1, 1)), cOverlayOff);
    EXPECT_EQ(shownAt(ui, topLeft + Point(6, 6)), cOverlayOff);
}

TEST_F(ButtonTest, AnEmptyOverlayIsNotDrawn) {
    style->overlayOff->resize(0, 0);
    makeButton();
    EXPECT_EQ(shownAt(ui, cAt + Point(15, 10)), cNormal);
}

TEST_F(ButtonTest, TheBackgroundStretchesInThreeSlices) {
    const Color left(255, 0, 255, 255);
    const Color right(0, 255, 255, 255);
    // The 30 pixel skin gets a different colour in each third, so a pixel shows which slice it was
    // taken from.
    style->backgroundNormal->fillRect(Rect(0, 0, 10, 20), left);
    style->backgroundNormal->fillRect(Rect(20, 0, 30, 20), right);
    Button* button = makeButton();
    // Widened from 30 to 90, the end slices keep their 10 pixels and the middle grows to 70,
    // covering columns 10 to 79. The cases probe both sides of each seam, on a row above the
    // overlay.
    button->setBounds(10, 10, 90, 20);
    struct Case {
        int x;
        Color shown;
    } cases[] = {{0, left}, {9, left}, {10, cNormal}, {79, cNormal}, {80, right}, {89, right}};
    for (const Case& c : cases)
        EXPECT_EQ(shownAt(ui, Point(10 + c.x, 12)), c.shown) << c.x;
}

TEST_F(ButtonTest, TheCaptionIsCentredAndCutToTheWidth) {
    Button* button = makeButton();
    button->text->text = "Go";
    button->text->size = 10;
    // Measured before the first render, because painting is what sets the width limit checked
    // below.
    const int w = button->text->getWidth();
    const int h = button->text->getHeight();
    ui.render();
    EXPECT_EQ(button->text->widthMode, 1);
    // A margin of 6 pixels on either side of the 30 pixel button leaves 18 for the caption.
    EXPECT_EQ(button->text->maxWidth, 30 - 12);

    // The ink lies inside the text's box at the centred place.
    const Point box = cAt + Point(std::max(6, 15 - w / 2), 10 - (h + 1) / 2);
    Bitmap* shown = ui.render();
    int inked = 0;
    for (int y = cAt.y; y < cAt.y + 20; ++y)
        for (int x = cAt.x; x < cAt.x + 30; ++x)
            if (!(shown->getPixel(Point(x, y)) == cNormal) &&
                !(shown->getPixel(Point(x, y)) == cOverlayOff)) {
                // Whatever is neither background nor overlay colour counts as ink, including
                // blended edge pixels.
                ++inked;
                // The box is centred but starts no further left than 6: a width of 12 would give
                // max(6, 9) = 9, a width of 20 max(6, 5) = 6. An odd height is rounded up before
                // it is taken from the middle, so 11 would start at row 4.
                EXPECT_TRUE(Rect(box, w, h).contains(Point(x, y))) << x << "," << y;
            }
    // Without this the test would also pass if no caption were painted, as the loop would have
    // nothing to check.
    EXPECT_GT(inked, 0);

    // A long caption is cut to the room between the margins from then on.
    button->text->text = "A caption far too long";
    ui.render();
    EXPECT_LE(button->text->getWidth(), 18);
}

TEST_F(ButtonTest, APopupMenuOpensOnThePressAndTheButtonClicksAfterIt) {
    Button* button = makeButton();
    PopupMenu* menu = ui.createPopupMenu();
    menu->add(new MenuItem("Item", makeHandler(&recorder, &Recorder::clicked)));
    button->popupMenu = menu;
    // Queues index 0 as the choice for the next menu. It has to come before the press, which does
    // not return until the menu is done.
    ui.answerMenu({0});

    ui.injectMouseDown(Point(20, 20));
    ASSERT_EQ(ui.getShownMenus().size(), 1u);
    // The menu is given the button's rectangle in window coordinates.
    EXPECT_EQ(ui.getShownMenus()[0].area, Rect(cAt, 30, 20));
    EXPECT_EQ(recorder.take(), Log({"click", "click"})); // the item's, then the button's
    // Normal even though the pointer is still at (20, 20): the press ends by leaving the button,
    // not by returning to the hover state.
    EXPECT_EQ(button->getState(), Button::cNormal);
    EXPECT_FALSE(button->isPressed());
    // The capture went properly: neither the button nor the window routes to it any more.
    EXPECT_FALSE(button->hasMouseCapture());
    EXPECT_EQ(ui.getRootControl()->getCaptureTarget(), ui.getRootControl());

    ui.injectMouseUp(Point(20, 20)); // the release the menu swallowed elsewhere
    // The click was already reported during the press, so a late release must not add another.
    EXPECT_EQ(recorder.take(), Log());
    delete menu;
}

TEST_F(ButtonTest, AMenuItemThatDeletesTheButtonEndsThePressSafely) {
    // The handler clears the pointer after the delete, which lets the test see that it ran. It is
    // called while injectMouseDown is still working on the press of that same button.
    struct Deleter {
        Button* button;
        void remove(void*) {
            delete button;
            button = nullptr;
        }
    };
    Button* button = makeButton();
    Deleter deleter{button};
    PopupMenu* menu = ui.createPopupMenu();
    menu->add(new MenuItem("Close", makeHandler(&deleter, &Deleter::remove)));
    button->popupMenu = menu;
    ui.answerMenu({0});
    ui.injectMouseDown(Point(20, 20));
    EXPECT_EQ(deleter.button, nullptr);
    // In the previous test the button's click followed the item's; here the button is gone by
    // then, so that second step must be dropped.
    EXPECT_EQ(recorder.take(), Log()); // the deleted button clicked no more
    // Further input checks that the window no longer routes anything to the deleted control,
    // neither the release nor the hover.
    ui.injectMouseUp(Point(20, 20));
    ui.hoverTo(Point(150, 80));
    delete menu;
}

TEST_F(ButtonTest, AClickHandlerThatDeletesThePopupButtonSkipsTheLeave) {
    struct Deleter {
        Button* button;
        void remove(void*) {
            delete button;
            button = nullptr;
        }
    };
    Button* button = makeButton();
    Deleter deleter{button};
    // Replaces the recorder's handler from makeButton(), so the deletion now happens in the
    // button's own click, after the menu has closed. What the press normally does after the click
    // must then be left out.
    button->onClick = makeHandler(&deleter, &Deleter::remove);
    PopupMenu* menu = ui.createPopupMenu();
    button->popupMenu = menu;
    ui.injectMouseDown(Point(20, 20)); // the menu closes without a choice
    // Also shows that a menu closed without a choice still leads to a click.
    EXPECT_EQ(deleter.button, nullptr);
    delete menu;
}

// Toggle button.

TEST_F(ButtonTest, AToggleButtonFramesEveryPressWithStartAndEnd) {
    // A start event carries the position before the press and an end event the position after it;
    // a change comes between them only if the value flipped.
    ToggleButton* toggle = place(new ToggleButton(&ui, style));
    recorder.listen(toggle);
    EXPECT_TRUE(toggle->toggle);
    // A toggle on its own has just the positions 0 and 1.
    EXPECT_EQ(toggle->maximum, 1);

    click(Point(20, 20));
    EXPECT_EQ(recorder.take(), Log({"start 0", "change 1", "end 1"}));
    EXPECT_TRUE(toggle->on);
    EXPECT_EQ(toggle->position, 1);

    click(Point(20, 20));
    EXPECT_EQ(recorder.take(), Log({"start 1", "change 0", "end 0"}));
    EXPECT_FALSE(toggle->on);

    ui.injectMouseDown(Point(20, 20));
    ui.injectMouseDrag(Point(150, 80));
    ui.injectMouseUp(Point(150, 80)); // released outside: no flip, still the end
    EXPECT_EQ(recorder.take(), Log({"start 0", "end 0"}));
    EXPECT_FALSE(toggle->on);
}

TEST_F(ButtonTest, AToggleButtonsOnStateAndPositionFollowEachOther) {
    // The on flag and the position mirror each other in both directions, but they differ in what
    // they report: writing the position or calling setValue is silent, while writing the flag logs
    // a change.
    ToggleButton* toggle = place(new ToggleButton(&ui, style));
    recorder.listen(toggle);
    toggle->position = 1; // the owner pushes a value in: no event
    EXPECT_TRUE(toggle->on);
    EXPECT_EQ(shownAt(ui, cOverlaySpot), cOverlayOn);
    toggle->setValue(0.0f);
    EXPECT_FALSE(toggle->on);
    EXPECT_EQ(recorder.take(), Log());

    toggle->on = true; // assigned as if flipped: the change is reported
    EXPECT_EQ(toggle->position, 1);
    EXPECT_EQ(recorder.take(), Log({"change 1"}));

    toggle->setHint("Bypass");
    EXPECT_EQ(toggle->hint.get(), "Bypass");
}

TEST_F(ButtonTest, AToggleButtonKeepsItsOwnPositionDuringThePress) {
    ToggleButton* toggle = place(new ToggleButton(&ui, style));
    ui.injectMouseDown(Point(20, 20));
    toggle->position = 1; // the host echoing something else meanwhile
    // A position written during the press is dropped. Had it been stored, the release would flip 1
    // back to 0 instead of 0 to 1.
    EXPECT_EQ(toggle->position, 0);
    EXPECT_FALSE(toggle->on);
    ui.injectMouseUp(Point(20, 20));
    EXPECT_EQ(toggle->position, 1);
}

TEST_F(ButtonTest, ARadioGroupTurnsOnTheMemberOfThePosition) {
    // The group's position is the index of the member that is on: 0 for the toggle itself, then 1
    // and 2 in the order they are added.
    ToggleButton* toggle = place(new ToggleButton(&ui, style));
    Button* second = new Button(&ui, style);
    Button* third = new Button(&ui, style);
    second->parent = third->parent = ui.getWindow();
    second->setPosition(Point(50, 10));
    third->setPosition(Point(90, 10));
    toggle->addRadioButton(second);
    toggle->addRadioButton(third);
    ASSERT_EQ(toggle->getRadioButtons().size(), 3u);
    // Three members give the positions 0 to 2, so adding a member raises the maximum.
    EXPECT_EQ(toggle->maximum, 2);
    EXPECT_TRUE(toggle->on);
    // Joining the group turns a plain button into a toggle.
    EXPECT_TRUE(second->toggle);
    EXPECT_FALSE(second->on);

    recorder.listen(toggle);
    // The third button spans x from 90 to 120, so this lands on it while the events are read from
    // the toggle that heads the group.
    click(Point(95, 15));
    EXPECT_EQ(toggle->position, 2);
    EXPECT_FALSE(toggle->on);
    EXPECT_FALSE(second->on);
    EXPECT_TRUE(third->on);
    // There is no start or end here, because the press was on a plain member and not on the toggle
    // button itself.
    EXPECT_EQ(recorder.take(), Log({"change 2"}));

    click(Point(95, 15)); // clicking the member that is on keeps it on
    EXPECT_TRUE(third->on);
    EXPECT_EQ(toggle->position, 2);

    toggle->position = 1;
    EXPECT_TRUE(second->on);
    EXPECT_FALSE(third->on);

    click(Point(20, 20)); // the group's own button
    EXPECT_EQ(toggle->position, 0);
    EXPECT_TRUE(toggle->on);
    EXPECT_FALSE(second->on);
}

// Select button.

TEST_F(ButtonTest, ASelectButtonShowsTheSelectedItemAndChecksIt) {
    // The menu exists from construction on. The selected item is the one at index position -
    // minimum, and it supplies both the caption and the single check mark.
    SelectButton* select = place(new SelectButton(&ui, style));
    ASSERT_NE(select->popupMenu.get(), nullptr);
    EXPECT_EQ(select->text->text.get(), "");
    for (const char* item : {"Low", "High", "Band"})
        select->addItem(item);
    EXPECT_EQ(select->text->text.get(), "Low");
    // Packs the check marks into one string, one character per item, so that a missing or extra
    // mark shows up in the comparison.
    auto checks = [&] {
        std::string marks;
        for (int k = 0; k < select->popupMenu.get()->getCount(); ++k)
            marks += select->popupMenu.get()->getItem(k)->checkMark ? 'x' : '-';
        return marks;
    };
    // With minimum 5, position 7 selects index 2, "Band". With minimum 0 the same position is past
    // the three items, which leaves the caption empty and nothing checked.
    struct Case {
        int minimum;
        int position;
        const char* caption;
        const char* marks;
    } cases[] = {
        {0, 0, "Low", "x--"}, {0, 1, "High", "-x-"}, {0, 2, "Band", "--x"},
        {0, 7, "", "---"},    {5, 7, "Band", "--x"}, {5, 5, "Low", "x--"},
    };
    for (const Case& c : cases) {
        select->minimum = c.minimum;
        select->position = c.position;
        EXPECT_EQ(select->text->text.get(), c.caption) << c.minimum << " " << c.position;
        EXPECT_EQ(checks(), c.marks) << c.minimum << " " << c.position;
    }
    // A smaller range that clamps the position moves the selection with it.
    select->position = 7;
    // The minimum is still 5 from the last case, so clamping 7 to 6 selects index 1.
    select->maximum = 6;
    EXPECT_EQ(select->position, 6);
    EXPECT_EQ(select->text->text.get(), "High");
    EXPECT_EQ(checks(), "-x-");
}

TEST_F(ButtonTest, ASelectButtonsChoiceIsFramedByStartAndEnd) {
    SelectButton* select = place(new SelectButton(&ui, style));
    for (const char* item : {"Low", "High", "Band"})
        select->addItem(item);
    select->maximum = 2;
    select->position = 1;
    // Listening starts once the range and position are set up, so the log holds only what the
    // presses cause.
    recorder.listen(select);

    ui.answerMenu({2});
    ui.injectMouseDown(Point(20, 20));
    EXPECT_EQ(recorder.take(), Log({"start 1", "change 2", "end 2"}));
    EXPECT_EQ(select->text->text.get(), "Band");
    EXPECT_EQ(select->getState(), Button::cNormal);
    ASSERT_EQ(ui.getShownMenus().size(), 1u);
    const auto& entries = ui.getShownMenus()[0].entries;
    ASSERT_EQ(entries.size(), 3u);
    // The entries record the menu as it was shown, before the choice moved the selection from 1 to
    // 2.
    EXPECT_TRUE(entries[1].checked); // the selection when the menu opened
    EXPECT_FALSE(entries[2].checked);
    ui.injectMouseUp(Point(20, 20));
    EXPECT_EQ(recorder.take(), Log());

    // The queued answer was used up by the first press, so this menu closes with the position
    // unchanged and no change event.
    ui.injectMouseDown(Point(20, 20)); // closed without a choice
    EXPECT_EQ(recorder.take(), Log({"start 2", "end 2"}));
}

TEST_F(ButtonTest, ASelectButtonDeletedByItsChangeHandlerEndsThePressSafely) {
    struct Deleter {
        SelectButton* button;
        void remove(void*) {
            delete button;
            button = nullptr;
        }
    };
    SelectButton* select = place(new SelectButton(&ui, style));
    select->addItem("One");
    select->addItem("Two");
    Deleter deleter{select};
    // The change arrives between start and end, so the button disappears before its end event is
    // due.
    select->onChange = makeHandler(&deleter, &Deleter::remove);
    ui.answerMenu({1});
    ui.injectMouseDown(Point(20, 20));
    EXPECT_EQ(deleter.button, nullptr);
    ui.injectMouseUp(Point(20, 20));
}

// Loading skins.

TEST_F(ButtonTest, LoadingTheSkinSizesTheButtonAndLeavesUnnamedOverlaysEmpty) {
    guitest::SkinBundle skins;
    skins.add("normal.png", 40, 16);
    skins.add("active.png", 40, 16);
    skins.add("down.png", 40, 16);
    skins.add("on.png", 8, 8);
    // Both buttons get this one style, so bitmaps loaded through the first are seen by the second.
    Button::Style* shared = new Button::Style(&ui);
    Button* first = new Button(&ui, shared);
    Button* second = new Button(&ui, shared);
    // The last two arguments name the off and on overlays; the widths checked below, 0 and 8, tell
    // them apart.
    first->loadFromResource("normal.png", "active.png", "down.png", "", "on.png");
    EXPECT_EQ(first->bounds.get(), Rect(0, 0, 40, 16));
    EXPECT_EQ(shared->overlayOff->getWidth(), 0);
    EXPECT_EQ(shared->overlayOn->getWidth(), 8);
    EXPECT_EQ(second->getStyle()->backgroundDown->getWidth(), 40); // the style is shared
    // A name that the bundle does not hold raises an exception.
    EXPECT_THROW(first->loadFromResource("normal.png", "absent.png", "down.png", "", ""),
                 EResource);
}
