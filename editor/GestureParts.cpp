/*
 * Sets up and tears down what the gesture controls have in common: a timer with its interval and
 * handler, and an overlay stretched over the editor.
 */
#include "editor/GestureParts.h"

#include "editor/ModulationMatrixPluginInterface.h"
#include "gui/Control.h"
#include "gui/Timer.h"
#include "gui/UserInterface.h"

gui::Timer* createGestureTimer(gui::UserInterface* ui, int interval,
                               NotifyEvent::Handler* handler) {
    gui::Timer* timer = ui->createTimer();
    timer->interval = interval;
    timer->onTimer = handler;
    return timer;
}

void deleteGestureTimer(gui::Control* owner, gui::Timer* timer) {
    if (!owner->getUserInterface()->isDestroying())
        delete timer;
}

void coverEditor(gui::Control* overlay, ModulationMatrixPluginInterface* editor) {
    GenericPlugin* plugin = editor->getPlugin();
    // Sized once, so the overlay does not follow a later change of the interface size.
    overlay->setBounds(0, 0, plugin->getInterfaceWidth(), plugin->getInterfaceHeight());
    overlay->visible = false;
}
