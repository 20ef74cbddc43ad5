/*
 * Builds the platform root from a fresh offscreen bitmap and the interface's clock and onMouseUp
 * event, answers pointer polls with the interface's stored position, and tells the interface when
 * it is deleted.
 */
#include "gui/offscreen/OffscreenControl.h"

#include "gui/offscreen/OffscreenBitmap.h"
#include "gui/offscreen/OffscreenInterface.h"

namespace gui {

OffscreenControl::OffscreenControl(OffscreenInterface* userInterface, const Rect& bounds)
    : PlatformRoot(userInterface, new OffscreenBitmap(), userInterface->onMouseUp,
                   userInterface->getClock(), bounds),
      offscreenInterface(userInterface) {}

OffscreenControl::~OffscreenControl() {
    offscreenInterface->rootControlDeleted(this);
}

bool OffscreenControl::getPointer(Point& windowPoint) {
    windowPoint = offscreenInterface->getPointer();
    return true;
}

} // namespace gui
