/*
 * Binds a scheduled timer to the manual clock of the interface it is given.
 */
#include "gui/offscreen/OffscreenTimer.h"

#include "gui/offscreen/OffscreenInterface.h"

namespace gui {

OffscreenTimer::OffscreenTimer(OffscreenInterface* userInterface)
    : ScheduledTimer(userInterface, userInterface->getClock()) {}

} // namespace gui
