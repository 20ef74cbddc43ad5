#pragma once

#include "gui/Control.h"
#include "gui/offscreen/ManualClock.h"
#include "gui/offscreen/OffscreenBitmap.h"

class FreeMonitor;

namespace gui {

class OffscreenInterface;

// The root of the control tree without a window. It turns injected window mouse events into the
// tree's routing in the platform's order, polls the pointer for hover tracking every 50 ms of
// the manual clock, and paints the dirty part of the tree into its offscreen bitmap.
class OffscreenControl : public Control, private ManualClock::Client {
public:
    enum MouseState { cOutside = 0, cInside = 1, cPressed = 2 };

    OffscreenControl(OffscreenInterface* userInterface, const Rect& bounds);
    ~OffscreenControl() override;

    void paint(const Canvas& canvas) override;
    void resized() override;
    void updateControl(const Rect& r) override;

    Bitmap* getBitmap() { return &bitmap; }
    void updateBitmap();
    // Pending drawing is done at once and a pressed state becomes hovering.
    void prepareForMenu();

    Control* getCaptureTarget() const { return captureTarget; }
    void setCaptureTarget(Control* target);
    const Rect& getRedrawRect() const { return redrawRect; }
    MouseState getMouseState() const { return mouseState; }
    const Point& getLastMousePoint() const { return lastMousePoint; }

    // Window events, points in window (root) coordinates.
    void handleMouseDown(const Point& windowPoint, ShiftState shift);
    void handleMouseDragged(const Point& windowPoint, ShiftState shift);
    void handleMouseUp(const Point& windowPoint, ShiftState shift);
    // The host swallowed the release: the capture target still gets one, outside every control.
    void handleSwallowedMouseUp(ShiftState shift);
    void pollHover(const Point& windowPoint);

private:
    void expire() override;
    Point getMousePoint(const Point& windowPoint) const;
    // Hands the point to the capture target as it is at this moment. False when the root went
    // away meanwhile.
    bool deliverMove(const Point& windowPoint, ShiftState shift);
    void finishRelease();

    OffscreenInterface* offscreenInterface;
    OffscreenBitmap bitmap;
    FreeMonitor* freeMonitor;
    Control* captureTarget;
    Point lastMousePoint;
    MouseState mouseState = cOutside;
    Rect redrawRect; // root coordinates; empty when nothing is pending
    bool releasing = false;
    // The capture holder went away during the press: its release must not click elsewhere.
    bool pressOrphaned = false;
};

} // namespace gui
