#include "gui/PlatformRoot.h"

#include "foundation/UpdatedObject.h"
#include "gui/Canvas.h"
#include "gui/UserInterface.h"

namespace gui {

const Point PlatformRoot::cOutsidePoint(-1, -1);

namespace {

// Holds a reference on the root's liveness flag for the length of a dispatch.
class AliveCheck {
public:
    explicit AliveCheck(FreeMonitor* monitor) : monitor(monitor) { monitor->addRef(); }
    ~AliveCheck() { monitor->release(); }
    AliveCheck(const AliveCheck&) = delete;
    AliveCheck& operator=(const AliveCheck&) = delete;
    bool operator()() const { return monitor->isAlive(); }

private:
    FreeMonitor* monitor;
};

} // namespace

PlatformRoot::PlatformRoot(UserInterface* userInterface, Bitmap* ownedBitmap,
                           NotifyEvent& onMouseUp, TimerSchedule& schedule, const Rect& area)
    : Control(userInterface), bitmap(ownedBitmap), onMouseUp(onMouseUp), schedule(schedule),
      freeMonitor(new FreeMonitor()), captureTarget(this) {
    bounds = area;
    schedule.schedule(this, cHoverPollInterval);
    // The first drawing paints everything.
    redrawRect = getClientRect();
}

PlatformRoot::~PlatformRoot() {
    schedule.cancel(this);
    // A dispatch still running further up the stack sees the root gone.
    freeMonitor->releaseByOwner();
}

void PlatformRoot::paint(const Canvas& canvas) {
    if (Bitmap* background = getUserInterface()->getBackgroundBitmap())
        canvas.drawBitmap(background, Point(0, 0), 255);
    else
        canvas.fillRect(getClientRect(), Color(192, 192, 192, 255));
}

void PlatformRoot::resized() {
    bitmap->resize(getClientRect().getWidth(), getClientRect().getHeight());
}

void PlatformRoot::updateControl(const Rect& r) {
    if (r.isEmpty())
        return;
    redrawRect.setUnion(r);
    requestRedraw(r);
}

// The pending area is taken before painting: whatever a control invalidates while it paints
// (a caption that changes its width, say) stays pending for the next drawing.
void PlatformRoot::updateBitmap() {
    if (redrawRect.isEmpty())
        return;
    const Rect area = redrawRect;
    redrawRect = Rect();
    Canvas* canvas = bitmap->getCanvas();
    Canvas::State state(canvas); // the tree's opacity does not stay on the bitmap's canvas
    canvas->clip = area;
    canvas->origin = Point(0, 0);
    canvas->opacity = 255;
    paintControl(*canvas);
}

void PlatformRoot::drawWindow(const Rect& area) {
    updateBitmap();
    const Rect r = intersection(area, getClientRect());
    if (!r.isEmpty())
        blit(r);
}

void PlatformRoot::prepareForMenu() {
    if (!redrawRect.isEmpty())
        drawWindow(redrawRect);
    if (mouseState == cPressed)
        mouseState = cInside;
}

void PlatformRoot::setCaptureTarget(Control* target) {
    if (!target && mouseState == cPressed && !releasing)
        pressOrphaned = true;
    captureTarget = target ? target : this;
}

// The capture target's own coordinates: the window point less the target's position and that
// of each ancestor below the root.
Point PlatformRoot::getMousePoint(const Point& windowPoint) const {
    return windowPoint - captureTarget->getGlobalPosition();
}

bool PlatformRoot::deliverMove(const Point& windowPoint, ShiftState shift) {
    AliveCheck alive(freeMonitor);
    captureTarget->doMouseMove(getMousePoint(windowPoint), shift);
    return alive();
}

bool PlatformRoot::handleMouseDown(const Point& windowPoint, ShiftState shift) {
    AliveCheck alive(freeMonitor);
    mouseState = cPressed;
    pressOrphaned = false;
    if (!deliverMove(windowPoint, shift))
        return false;
    captureTarget->doMouseDown(cPrimaryButton, getMousePoint(windowPoint), shift);
    return alive();
}

bool PlatformRoot::handleMouseDragged(const Point& windowPoint, ShiftState shift) {
    return deliverMove(windowPoint, shift);
}

// A release that follows no press still pending is not delivered: a menu that opened on the
// press has taken it, and the control already had its release.
bool PlatformRoot::handleMouseUp(const Point& windowPoint, ShiftState shift) {
    if (mouseState != cPressed)
        return true;
    return finishRelease(shift, true, windowPoint);
}

bool PlatformRoot::handleSwallowedMouseUp(ShiftState shift) {
    if (mouseState != cPressed)
        return true;
    return finishRelease(shift, false, cOutsidePoint);
}

bool PlatformRoot::finishRelease(ShiftState shift, bool withMove, const Point& windowPoint) {
    AliveCheck alive(freeMonitor);
    if (withMove && !deliverMove(windowPoint, shift))
        return false;
    const bool outside = !withMove || pressOrphaned;
    const Point p = outside ? cOutsidePoint : getMousePoint(windowPoint);
    releasing = true;
    captureTarget->doMouseUp(cPrimaryButton, p, shift);
    if (!alive())
        return false;
    releasing = false;
    mouseState = cInside;
    pressOrphaned = false;
    lastMousePoint = cOutsidePoint; // the next hover tick delivers a move again
    onMouseUp(this);
    return alive();
}

bool PlatformRoot::pollHover(const Point& windowPoint) {
    if (mouseState == cPressed)
        return true;
    AliveCheck alive(freeMonitor);
    if (getClientRect().contains(windowPoint)) {
        if (mouseState == cInside && windowPoint == lastMousePoint)
            return true;
        mouseState = cInside;
        lastMousePoint = windowPoint;
        doMouseMove(windowPoint, 0);
    } else if (mouseState != cOutside) {
        mouseState = cOutside;
        doMouseLeave();
    }
    return alive();
}

void PlatformRoot::expire() {
    Point p;
    pollHover(getPointer(p) ? p : cOutsidePoint);
}

} // namespace gui
