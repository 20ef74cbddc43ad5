/*
 * Maintains the tree of controls, passing repaints up and mouse events down through it.
 * Assignments arrive in propertyChange, which updates the applied copies (clientRect,
 * appliedBounds, appliedParent) that layout, painting and hit testing use. Damage gathers in
 * dirtyRect, and change hands it to the parent through updateControl; paintControl draws from a
 * control down to its children. The doMouse methods pass an event to the deepest control hit, in
 * that control's coordinates, while setMouseControl keeps the chain of hovered controls. Handlers
 * may delete controls, so they are called as late as possible.
 */
#include "gui/Control.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "gui/Canvas.h"
#include "gui/Menu.h"
#include "gui/UserInterface.h"

namespace gui {

Control::Control(UserInterface* userInterface) : Component(userInterface) {}

Control::~Control() {
    deleting = true;
    // The root would otherwise keep routing the mouse to a deleted control.
    if (hasCapture && !getUserInterface()->isDestroying())
        releaseMouseCapture();
    // Children are detached, not deleted. Each is taken off the list before its reaction runs,
    // so nothing that reaction does can leave the loop on a stale entry.
    while (!children.empty()) {
        Control* child = children.front();
        children.erase(children.begin());
        if (child->parent.get())
            child->parent = nullptr;
    }
    // Derived parts are gone by now, so this runs Control::propertyChange, which takes the control
    // off its parent's list.
    if (parent.get())
        parent = nullptr;
}

void Control::propertyChange(const AbstractProperty* property) {
    if (property == &bounds) {
        // One repaint of the old and the new area, after resized.
        std::unique_ptr<Update> bracket(beginUpdate());
        const Rect b = bounds;
        clientRect = Rect(b.getWidth(), b.getHeight());
        dirtyRect = clientRect;
        // appliedBounds still holds the old place, here moved into the new client coordinates.
        // Going from x = 10 to x = 30 at width 50 puts the old area at -20 to 30, so dirtyRect
        // spans -20 to 50.
        dirtyRect.setUnion(offsetRect(appliedBounds, -b.getTopLeft()));
        appliedBounds = b;
        resized();
        notifyChange();
    } else if (property == &opacity) {
        if (visible)
            invalidate();
    } else if (property == &parent) {
        // The property already holds the new parent; appliedParent is the one that still lists
        // this control.
        if (appliedParent)
            appliedParent->removeControl(this);
        appliedParent = parent;
        if (appliedParent)
            appliedParent->addControl(this);
    } else if (property == &visible) {
        // Notifies directly, because invalidate ignores a hidden control and hiding has to repaint
        // the parent's area.
        dirtyRect = clientRect;
        notifyChange();
    }
}

void Control::change() {
    // Cleared before it is handed on, so that an invalidation arriving meanwhile is kept.
    const Rect r = dirtyRect;
    dirtyRect = Rect();
    updateControl(r);
}

void Control::click() {
    onClick(this);
}

int Control::getOpacityAt(const Point&) {
    return 255;
}

void Control::mouseDown(MouseButton, const Point& p, ShiftState) {
    if (movable) {
        dragging = true;
        dragOrigin = p;
    }
}

void Control::mouseEnter() {}

void Control::mouseLeave() {}

void Control::moveDrag(const Point& p) {
    // p is relative to the control, which moves along with the drag. Grabbed at x = 10 with the
    // pointer now at 13, the control moves by 3 and the pointer is at 10 again.
    const Rect r = offsetRect(appliedBounds, p - dragOrigin);
    if (!r.equals(bounds))
        bounds = r;
}

void Control::mouseMove(const Point& p, ShiftState) {
    if (dragging)
        moveDrag(p);
}

void Control::mouseUp(MouseButton, const Point& p, ShiftState) {
    if (dragging) {
        moveDrag(p);
        dragging = false;
    }
    // The click comes last, since its handler may delete this control.
    if (isPointInside(p))
        click();
}

void Control::paint(const Canvas&) {}

void Control::resized() {}

// Does not test this control's own visible, so the area of a control just hidden is still
// repainted. A hidden parent ends the climb.
void Control::updateControl(const Rect& r) {
    if (!appliedParent)
        return;
    const Rect q = offsetRect(r, appliedBounds.getTopLeft());
    if (appliedParent->visible) {
        appliedParent->dirtyRect.setUnion(intersection(q, appliedParent->clientRect));
        appliedParent->notifyChange();
    }
}

void Control::setBounds(int x, int y, int width, int height) {
    bounds = Rect(Point(x, y), width, height);
}

void Control::setPosition(const Point& p) {
    const Rect& b = bounds;
    bounds = Rect(p, b.getWidth(), b.getHeight());
}

Point Control::getPosition() const {
    return bounds.get().getTopLeft();
}

// The root's own position is not part of window coordinates.
Point Control::getGlobalPosition() const {
    // For a control at (5, 5) in a panel at (20, 10) on the root, the result is (25, 15).
    Point p;
    for (const Control* c = this; c && c->parent.get(); c = c->parent)
        p += c->bounds.get().getTopLeft();
    return p;
}

Point Control::getClientCenter() const {
    return Point(clientRect.getWidth() / 2, clientRect.getHeight() / 2);
}

void Control::addControl(Control* child) {
    children.push_back(child);
    if (visible) {
        dirtyRect.setUnion(intersection(child->bounds, clientRect));
        notifyChange();
    }
    // A child that arrives already hovered joins this control's chain, so a later leave reaches
    // it.
    if (child->mouseControl)
        mouseControl = child;
}

void Control::removeControl(Control* child) {
    // While this control deletes or detaches its children it has already taken the child off
    // the list; a child that goes some other way meanwhile still leaves no stale entry behind.
    auto it = std::find(children.begin(), children.end(), child);
    if (deleting) {
        if (it != children.end())
            children.erase(it);
        return;
    }
    if (it != children.end())
        children.erase(it);
    // The hover falls back to this control, so the chain does not name the removed child; that
    // child gets no leave event.
    if (mouseControl == child)
        mouseControl = this;
    if (visible) {
        dirtyRect.setUnion(intersection(child->bounds, clientRect));
        notifyChange();
    }
}

void Control::deleteChildren() {
    // While this is set, removeControl neither repaints nor touches the hover; the single
    // invalidate at the end covers all the children.
    deleting = true;
    while (!children.empty()) {
        Control* child = children.front();
        children.erase(children.begin());
        // Grandchildren go first, because the child's destructor would only detach them.
        child->deleteChildren();
        delete child;
    }
    deleting = false;
    // removeControl left the hover alone while the children went; it would still name one.
    if (mouseControl && mouseControl != this)
        mouseControl = this;
    invalidate();
}

void Control::invalidate() {
    invalidate(clientRect);
}

void Control::invalidate(const Rect& r) {
    if (!visible)
        return;
    dirtyRect.setUnion(intersection(r, clientRect));
    notifyChange();
}

void Control::paintControl(Canvas& canvas) {
    // Expects origin at this control's top left. Clip and opacity are changed without being put
    // back; for children, the State in the loop below does that.
    canvas.clip = intersection(canvas.clip, clientRect);
    if (canvas.clip.get().isEmpty())
        return;
    // Opacities multiply down the tree: 128 inside 128 paints at 64.
    canvas.opacity = canvas.opacity * opacity / 255;
    paint(canvas);
    // An index checked against the size each time copes with a paint that changes the list; an
    // iterator could be left invalid.
    for (std::size_t i = 0; i < children.size(); ++i) {
        Control* child = children[i];
        if (!child->visible || child->opacity <= 0)
            continue;
        Canvas::State state(canvas);
        const Point at = child->appliedBounds.getTopLeft();
        canvas.origin = canvas.origin.get() + at;
        // The clip moves against the origin to stay in the child's coordinates: for a child at x =
        // 30, a clip from 40 becomes one from 10.
        canvas.clip = offsetRect(canvas.clip, -at);
        child->paintControl(canvas);
    }
}

bool Control::isPointInside(const Point& p) {
    if (!visible || !enabled)
        return false;
    if (!clientRect.contains(p))
        return false;
    // The value keeps a factor of 255, matched on the threshold's side below. With 255 here and
    // opacity 128 on both control and parent it is 32640 * 128 / 255 = 16384, which passes a
    // threshold of 64 (16320) but not 65 (16575).
    int64_t v = int64_t(getOpacityAt(p)) * opacity;
    for (const Control* a = parent; a; a = a->parent)
        v = v * a->opacity / 255;
    return v > int64_t(mouseOpacityThreshold) * 255;
}

Control* Control::controlAtPos(const Point& p) {
    // Searches from the end because later children are painted on top. A hidden, disabled or too
    // transparent child lets the search go on to those beneath.
    for (std::size_t i = children.size(); i-- > 0;) {
        Control* c = children[i];
        if (c->isPointInside(p - c->appliedBounds.getTopLeft()))
            return c;
    }
    return nullptr;
}

void Control::doMouseDown(MouseButton button, const Point& p, ShiftState shift) {
    // A press descends to the hit child even while this control holds the capture.
    if (Control* c = controlAtPos(p)) {
        c->doMouseDown(button, p - c->appliedBounds.getTopLeft(), shift);
        return;
    }
    // Captured before mouseDown, so that the handler can give the capture up again, as Button does
    // for its menu.
    if (button == cPrimaryButton && !hasCapture) {
        getUserInterface()->captureMouse(this);
        hasCapture = true;
    }
    getUserInterface()->setCurrentHint("");
    mouseDown(button, p, shift);
}

void Control::doMouseMove(const Point& p, ShiftState shift) {
    // While the capture is held, moves stay here and no child gets them, wherever the pointer is.
    if (!hasCapture) {
        if (Control* c = controlAtPos(p)) {
            setMouseControl(c);
            // An enter handler may have removed the child.
            if (mouseControl != c)
                return;
            c->doMouseMove(p - c->appliedBounds.getTopLeft(), shift);
            return;
        }
    }
    setMouseControl(this);
    mouseMove(p, shift);
}

void Control::doMouseUp(MouseButton button, const Point& p, ShiftState shift) {
    if (!hasCapture) {
        if (Control* c = controlAtPos(p)) {
            c->doMouseUp(button, p - c->appliedBounds.getTopLeft(), shift);
            return;
        }
    }
    // The capture ends before mouseUp, whose click handler may delete this control.
    if (button == cPrimaryButton && hasCapture) {
        getUserInterface()->captureMouse(nullptr);
        hasCapture = false;
    }
    mouseUp(button, p, shift);
}

void Control::doMouseLeave() {
    setMouseControl(nullptr);
}

// Leaving goes depth first through the previously hovered chain; entering happens top-down as
// the move descends.
void Control::setMouseControl(Control* control) {
    // mouseControl is null when the pointer is elsewhere, this when it is on the control itself,
    // and a child when it is within that child.
    Control* old = mouseControl;
    if (old == control)
        return;
    // Set before any handler runs, so that a handler meets the new state and a repeated call
    // returns above.
    mouseControl = control;
    if (old && old != this)
        old->setMouseControl(nullptr);
    const std::string text = hint;
    if (control) {
        // With an old value the pointer was already within this control, so moving between it and
        // its children is no new enter.
        if (old)
            return;
        mouseEnter();
        if (!text.empty())
            getUserInterface()->setCurrentHint(text);
        onMouseEnter(this);
    } else {
        if (!text.empty())
            getUserInterface()->setCurrentHint("");
        onMouseLeave(this);
        mouseLeave();
    }
}

void Control::setMouseCapture() {
    if (!hasCapture) {
        getUserInterface()->captureMouse(this);
        hasCapture = true;
    }
}

void Control::releaseMouseCapture() {
    if (hasCapture) {
        getUserInterface()->captureMouse(nullptr);
        hasCapture = false;
    }
}

void Control::popup(PopupMenu* menu) {
    // The menu gets this control's area in window coordinates.
    if (menu)
        menu->popup(offsetRect(clientRect, getGlobalPosition()));
}

Dialog::Dialog(UserInterface* userInterface) : Control(userInterface) {
    Control* window = userInterface->getWindow();
    parent = window;
    // The window's area is taken once; a later resize of the window is not followed here.
    if (window)
        bounds = window->getClientRect();
}

Dialog::~Dialog() {
    // ~Control would only detach the children, so the dialog deletes them here, while the list
    // still names them.
    deleteChildren();
}

} // namespace gui
