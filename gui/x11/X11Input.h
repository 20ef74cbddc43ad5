#pragma once

#include "gui/Geometry.h"

namespace gui {

// The toolkit's modifier bits from an X event's state: Shift, Alt as Option, Ctrl as Command,
// Super as Control, and the double-click bit from the second click on.
ShiftState getX11ShiftState(unsigned int state, int clickCount, unsigned int altMask,
                            unsigned int superMask);

// Counts the clicks of successive presses: a press within the system's double-click interval
// and distance of the previous one continues the series.
class ClickCounter {
public:
    // time in milliseconds of the server's clock, which wraps; the point in screen coordinates.
    int press(unsigned long time, const Point& screenPoint);
    int getCount() const { return count; }

private:
    unsigned long lastTime = 0;
    Point lastPoint;
    int count = 0;
};

} // namespace gui
