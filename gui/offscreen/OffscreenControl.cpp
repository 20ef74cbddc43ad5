#include "gui/offscreen/OffscreenControl.h"

#include "foundation/UpdatedObject.h"
#include "gui/Canvas.h"
#include "gui/offscreen/OffscreenInterface.h"

namespace gui {

namespace {
const Point cOutsidePoint(-1, -1);
constexpr int cHoverPollInterval = 50;
} // namespace

OffscreenControl::OffscreenControl(OffscreenInterface* userInterface, const Rect& initialBounds)
    : Control(userInterface), offscreenInterface(userInterface), freeMonitor(new FreeMonitor()),
      captureTarget(this) {
    bounds = initialBounds;
    offscreenInterface->getClock().schedule(this, cHoverPollInterval);
    redrawRect = getClientRect();
}

OffscreenControl::~OffscreenControl() {
    offscreenInterface->getClock().cancel(this);
    offscreenInterface->rootControlDeleted(this);
    freeMonitor->releaseByOwner();
}

void OffscreenControl::paint(const Canvas& canvas) {
    if (Bitmap* background = getUserInterface()->getBackgroundBitmap())
        canvas.drawBitmap(background, Point(0, 0), 255);
    else
        canvas.fillRect(getClientRect(), Color(192, 192, 192, 255));
}

void OffscreenControl::resized() {
    bitmap.resize(getClientRect().getWidth(), getClientRect().getHeight());
}

void OffscreenControl::updateControl(const Rect& r) { redrawRect.setUnion(r); }

void OffscreenControl::updateBitmap() {
    if (redrawRect.isEmpty())
        return;
    Canvas* canvas = bitmap.getCanvas();
    Canvas::State state(canvas); // the tree's opacity does not stay on the bitmap's canvas
    canvas->clip = redrawRect;
    canvas->origin = Point(0, 0);
    redrawRect = Rect();
    paintControl(*canvas);
}

void OffscreenControl::prepareForMenu() {
    updateBitmap();
    if (mouseState == cPressed)
        mouseState = cInside;
}

void OffscreenControl::setCaptureTarget(Control* target) {
    if (!target && mouseState == cPressed && !releasing)
        pressOrphaned = true;
    captureTarget = target ? target : this;
}

Point OffscreenControl::getMousePoint(const Point& windowPoint) const {
    return windowPoint - captureTarget->getGlobalPosition();
}

bool OffscreenControl::deliverMove(const Point& windowPoint, ShiftState shift) {
    FreeMonitor* monitor = freeMonitor;
    monitor->addRef();
    captureTarget->doMouseMove(getMousePoint(windowPoint), shift);
    const bool alive = monitor->isAlive();
    monitor->release();
    return alive;
}

void OffscreenControl::handleMouseDown(const Point& windowPoint, ShiftState shift) {
    mouseState = cPressed;
    pressOrphaned = false;
    if (!deliverMove(windowPoint, shift))
        return;
    captureTarget->doMouseDown(cPrimaryButton, getMousePoint(windowPoint), shift);
}

void OffscreenControl::handleMouseDragged(const Point& windowPoint, ShiftState shift) {
    deliverMove(windowPoint, shift);
}

void OffscreenControl::handleMouseUp(const Point& windowPoint, ShiftState shift) {
    FreeMonitor* monitor = freeMonitor;
    monitor->addRef();
    if (deliverMove(windowPoint, shift)) {
        const Point p = pressOrphaned ? cOutsidePoint : getMousePoint(windowPoint);
        releasing = true;
        captureTarget->doMouseUp(cPrimaryButton, p, shift);
        if (monitor->isAlive()) {
            releasing = false;
            finishRelease();
        }
    }
    monitor->release();
}

void OffscreenControl::handleSwallowedMouseUp(ShiftState shift) {
    if (mouseState != cPressed)
        return;
    FreeMonitor* monitor = freeMonitor;
    monitor->addRef();
    releasing = true;
    captureTarget->doMouseUp(cPrimaryButton, cOutsidePoint, shift);
    if (monitor->isAlive()) {
        releasing = false;
        finishRelease();
    }
    monitor->release();
}

void OffscreenControl::finishRelease() {
    mouseState = cInside;
    pressOrphaned = false;
    lastMousePoint = cOutsidePoint;
    offscreenInterface->onMouseUp(this);
}

void OffscreenControl::pollHover(const Point& windowPoint) {
    if (mouseState == cPressed)
        return;
    if (getClientRect().contains(windowPoint)) {
        if (mouseState == cInside && windowPoint == lastMousePoint)
            return;
        mouseState = cInside;
        lastMousePoint = windowPoint;
        doMouseMove(windowPoint, 0);
    } else if (mouseState != cOutside) {
        mouseState = cOutside;
        doMouseLeave();
    }
}

void OffscreenControl::expire() { pollHover(offscreenInterface->getPointer()); }

} // namespace gui
