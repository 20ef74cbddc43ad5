#pragma once

#include <string>
#include <vector>

#include "foundation/NotifyEvent.h"
#include "foundation/Property.h"
#include "foundation/UpdatedObject.h"
#include "gui/Component.h"
#include "gui/Geometry.h"

namespace gui {

class Canvas;
class PopupMenu;

// A node of the retained control tree: place and size in the parent, hit testing through
// opacity, mouse capture, hover tracking, clicks, dirty rectangles that climb to the root, and
// painting of the subtree. A control does not own its children; like every component it belongs
// to its user interface.
class Control : public Component, public UpdatedObject {
public:
    Property<bool> movable{nullptr, false}; // the default handlers drag the control
    Property<Rect> bounds{this, Rect()};    // in the parent's coordinates
    Property<bool> enabled{this, true};
    Property<std::string> hint{nullptr, ""};
    Property<int> opacity{this, 255};
    Property<int> mouseOpacityThreshold{nullptr, 240};
    Property<Control*> parent{this, nullptr};
    Property<bool> visible{this, true};

    NotifyEvent onClick;
    NotifyEvent onMouseEnter;
    NotifyEvent onMouseLeave;

    explicit Control(UserInterface* userInterface);
    ~Control() override;

    void propertyChange(const AbstractProperty* property) override;
    virtual void click();
    virtual int getOpacityAt(const Point& p);
    virtual void mouseDown(MouseButton button, const Point& p, ShiftState shift);
    virtual void mouseEnter();
    virtual void mouseLeave();
    virtual void mouseMove(const Point& p, ShiftState shift);
    virtual void mouseUp(MouseButton button, const Point& p, ShiftState shift);
    virtual void paint(const Canvas& canvas);
    virtual void resized();
    virtual void updateControl(const Rect& r);

    // Geometry.
    void setBounds(int x, int y, int width, int height);
    void setPosition(const Point& p);
    Point getPosition() const;
    Point getGlobalPosition() const;
    Point getClientCenter() const;
    bool isMouseInside() const { return mouseControl != nullptr; }
    const Rect& getAppliedBounds() const { return appliedBounds; }
    const Rect& getClientRect() const { return clientRect; }
    const Rect& getDirtyRect() const { return dirtyRect; }

    // Tree. addControl and removeControl are the list maintenance behind the parent property.
    const std::vector<Control*>& getChildren() const { return children; }
    Control* getAppliedParent() const { return appliedParent; }
    void addControl(Control* child);
    void removeControl(Control* child);
    void deleteChildren();

    // Repainting.
    void invalidate();
    void invalidate(const Rect& r);
    void paintControl(Canvas& canvas);

    // Mouse routing, with points in this control's coordinates.
    void doMouseDown(MouseButton button, const Point& p, ShiftState shift);
    void doMouseMove(const Point& p, ShiftState shift);
    void doMouseUp(MouseButton button, const Point& p, ShiftState shift);
    void doMouseLeave();
    bool isPointInside(const Point& p);
    Control* controlAtPos(const Point& p);
    void setMouseControl(Control* control);
    Control* getMouseControl() const { return mouseControl; }
    void setMouseCapture();
    void releaseMouseCapture();
    bool hasMouseCapture() const { return hasCapture; }
    bool isDragging() const { return dragging; }
    // Shows the menu below this control's rectangle; returns after the choice.
    void popup(PopupMenu* menu);

protected:
    void change() override;

private:
    void moveDrag(const Point& p);

    Rect appliedBounds;
    Rect clientRect;
    std::vector<Control*> children; // painting order: the last lies on top
    bool deleting = false;
    bool dragging = false;
    Point dragOrigin;
    bool hasCapture = false;
    Control* mouseControl = nullptr; // null: outside; this: over no child; else the child
    Control* appliedParent = nullptr;
    Rect dirtyRect;
};

// A control over the whole window, the topmost child of the root; it deletes its children.
class Dialog : public Control {
public:
    explicit Dialog(UserInterface* userInterface);
    ~Dialog() override;
};

} // namespace gui
