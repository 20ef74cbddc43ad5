#pragma once

#include <memory>

#include "foundation/NotifyEvent.h"
#include "gui/Bitmap.h"
#include "gui/Control.h"
#include "gui/TimerSchedule.h"

class FreeMonitor;

namespace gui {

// The root of the control tree in a platform window, the part that every backend shares. The
// backend feeds it raw window events (points in window coordinates, which are the root's own)
// and supplies the pointer position and the window drawing; the root routes the mouse to the
// capture target, polls the pointer for hover tracking, collects the dirty area and paints it
// into the offscreen bitmap from which the window is drawn.
class PlatformRoot : public Control, private TimerSchedule::Client {
public:
    enum MouseState { cOutside = 0, cInside = 1, cPressed = 2 };
    static constexpr int cHoverPollInterval = 50; // milliseconds
    static const Point cOutsidePoint;             // (-1, -1), outside every control

    // Takes ownership of bitmap, the backend's offscreen bitmap. onMouseUp is the interface's
    // event, fired with the root after every release it delivers; schedule runs the hover poll.
    PlatformRoot(UserInterface* userInterface, Bitmap* bitmap, NotifyEvent& onMouseUp,
                 TimerSchedule& schedule, const Rect& bounds);
    ~PlatformRoot() override;

    void paint(const Canvas& canvas) override;
    void resized() override;
    void updateControl(const Rect& r) override;

    // Drawing.
    Bitmap* getBitmap() const { return bitmap.get(); }
    // The area the next drawing repaints, in root coordinates; empty when nothing is pending.
    const Rect& getRedrawRect() const { return redrawRect; }
    // Paints the pending area into the bitmap.
    void updateBitmap();
    // The window asks for area: pending painting first, then the bitmap's pixels there, so an
    // area that was never dirty is drawn as well.
    void drawWindow(const Rect& area);
    // Before a menu opens: pending drawing is done at once and a pressed state becomes hovering.
    void prepareForMenu();

    // Mouse routing. Each handler returns false when the root was deleted while it ran; the
    // caller then touches nothing that belonged to it.
    Control* getCaptureTarget() const { return captureTarget; }
    void setCaptureTarget(Control* target); // null: the root itself
    MouseState getMouseState() const { return mouseState; }
    const Point& getLastMousePoint() const { return lastMousePoint; }
    bool handleMouseDown(const Point& windowPoint, ShiftState shift);
    bool handleMouseDragged(const Point& windowPoint, ShiftState shift);
    bool handleMouseUp(const Point& windowPoint, ShiftState shift);
    // The button went up but someone else took the release: the capture target still gets one,
    // at a point outside every control, so nothing stays pressed and no click fires.
    bool handleSwallowedMouseUp(ShiftState shift);
    // One tick of the hover poll with the pointer at windowPoint.
    bool pollHover(const Point& windowPoint);

protected:
    // Where the pointer is in window coordinates; false when it cannot be told (another screen).
    virtual bool getPointer(Point& windowPoint) = 0;
    // The window is asked to redraw r later.
    virtual void requestRedraw(const Rect&) {}
    // The bitmap's pixels in area (inside the root's rectangle) go to the window, opaque.
    virtual void blit(const Rect&) {}

private:
    void expire() override;
    Point getMousePoint(const Point& windowPoint) const;
    bool deliverMove(const Point& windowPoint, ShiftState shift);
    bool finishRelease(ShiftState shift, bool withMove, const Point& windowPoint);

    std::unique_ptr<Bitmap> bitmap;
    NotifyEvent& onMouseUp;
    TimerSchedule& schedule;
    FreeMonitor* freeMonitor;
    Control* captureTarget;
    Point lastMousePoint;
    MouseState mouseState = cOutside;
    Rect redrawRect;
    bool releasing = false;
    // The capture holder let go during the press without a release: the release that follows
    // must not click whatever lies under the pointer.
    bool pressOrphaned = false;
};

} // namespace gui
