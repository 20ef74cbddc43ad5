#pragma once

#include "foundation/NotifyEvent.h"

class ModulationMatrixPluginInterface;

namespace gui {
class Control;
class Timer;
class UserInterface;
} // namespace gui

// Pieces the modulation gesture controls and overlays share.

// A disabled timer of the given interval on the user interface, firing the handler.
gui::Timer* createGestureTimer(gui::UserInterface* ui, int interval, NotifyEvent::Handler* handler);
// Deletes the timer of a control that goes on its own; while the user interface deletes
// everything it deletes the timer itself, without firing it.
void deleteGestureTimer(gui::Control* owner, gui::Timer* timer);
// Gives an overlay the editor's whole area from (0, 0) and hides it.
void coverEditor(gui::Control* overlay, ModulationMatrixPluginInterface* editor);
