#pragma once

#include "gui/PlatformRoot.h"

namespace gui {

class OffscreenInterface;

// The root of the control tree without a window: the shared platform root, polled with the
// pointer position the test set, painting into an offscreen bitmap that nothing blits.
class OffscreenControl : public PlatformRoot {
public:
    OffscreenControl(OffscreenInterface* userInterface, const Rect& bounds);
    ~OffscreenControl() override;

protected:
    bool getPointer(Point& windowPoint) override;

private:
    OffscreenInterface* offscreenInterface;
};

} // namespace gui
