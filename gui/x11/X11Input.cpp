/*
 * Turns raw X pointer and modifier data into the toolkit's terms, a stateless mapping of state
 * bits and a click counter that remembers only the last press.
 */
#include "gui/x11/X11Input.h"

#include <X11/X.h>

#include <cstdlib>

#include "foundation/System.h"

namespace gui {

ShiftState getX11ShiftState(unsigned int state, int clickCount, unsigned int altMask,
                            unsigned int superMask) {
    ShiftState shift = 0;
    if (state & ControlMask)
        shift |= cCommandKey;
    if (state & altMask)
        shift |= cOptionKey;
    if (state & ShiftMask)
        shift |= cShiftKey;
    if (state & superMask)
        shift |= cControlKey;
    if (clickCount >= 2)
        shift |= cDoubleClick;
    return shift;
}

int ClickCounter::press(unsigned long time, const Point& screenPoint) {
    // The mask keeps the difference right across the wrap: from 0xfffffff0 to 0x10 is 32 ms.
    const unsigned long elapsed = (time - lastTime) & 0xffffffffu; // the server's clock is 32-bit
    const int distance = getDoubleClickDistance();
    if (count > 0 && elapsed <= unsigned(getDoubleClickInterval()) &&
        std::abs(screenPoint.x - lastPoint.x) <= distance &&
        std::abs(screenPoint.y - lastPoint.y) <= distance)
        ++count;
    else
        count = 1;
    // Stored on every press, so a series is measured from click to click, not from its first
    // click.
    lastTime = time;
    lastPoint = screenPoint;
    return count;
}

} // namespace gui
