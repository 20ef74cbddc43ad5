// The MIDI menu: the learnt connections, each removable, and the map's file actions.

#include "editor/GenericPluginInterface.h"
#include "gui/Menu.h"
#include "plugin/MidiVirtualPluginParameter.h"
#include "plugin/midi/ControllerMapping.h"

#include <string>

// The caption joins number and name, so controller 7 on a parameter named Level reads "7: Level".
GenericPluginInterface::MidiMenuItem::MidiMenuItem(GenericPluginInterface* editor, int controller,
                                                   const std::string& parameterName)
    : gui::MenuItem(std::to_string(controller) + ": " + parameterName), controller(controller),
      editor(editor) {}

// Removes by controller number from the static mapping. The menu is not rebuilt here, so the item
// stays until initializeMidiMenu runs again.
void GenericPluginInterface::MidiMenuItem::click() {
    GenericPlugin::sControllerMapping->removeConnection(controller);
}

void GenericPluginInterface::initializeMidiMenu() {
    midiMenu->clear();
    auto* clear = new gui::MenuItem("Clear");
    ControllerMapping* mapping = GenericPlugin::sControllerMapping;
    for (int i = 0; i < plugin->getNumParameters(); ++i) {
        // A negative number means that no controller is connected to the parameter.
        int controller = mapping->getControllerNumber(i);
        if (controller >= 0)
            clear->add(new MidiMenuItem(this, controller, plugin->getParameter(i)->getName()));
    }
    // The virtual parameters have indexes of their own from this base on. The loop has no count
    // and ends at the first index without a parameter, so they must be numbered without gaps.
    for (int i = GenericPlugin::cMidiVirtualIndexBase;; ++i) {
        MidiVirtualPluginParameter* parameter =
            plugin->getMidiVirtualParameterFromParameterIndex(i);
        if (!parameter)
            break;
        int controller = mapping->getControllerNumber(i);
        if (controller >= 0)
            clear->add(new MidiMenuItem(this, controller, parameter->getName()));
    }
    // Counted before the divider and Clear All are added, as these would make an empty list look
    // filled.
    bool any = clear->getCount() > 0;
    clear->enabled = any;
    if (any) {
        clear->addDivider();
        clear->add(new gui::MenuItem(
            "Clear All", makeHandler(this, &GenericPluginInterface::midiClearAllClick)));
    }
    midiMenu->add(clear);
    midiMenu->add(
        new gui::MenuItem("Revert", makeHandler(this, &GenericPluginInterface::midiRevertClick)));
    midiMenu->add(
        new gui::MenuItem("Save", makeHandler(this, &GenericPluginInterface::midiSaveClick)));
    // Only a plug-in of type 0 is offered the factory map.
    if (plugin->getType() == 0)
        midiMenu->add(new gui::MenuItem(
            "Load Factory Settings", makeHandler(this, &GenericPluginInterface::midiFactoryClick)));
}

void GenericPluginInterface::midiClearAllClick(void*) {
    // The mapping is static, so this clears the connections for every instance that shares it, not
    // just for this editor's.
    GenericPlugin::sControllerMapping->reset();
}

void GenericPluginInterface::midiRevertClick(void*) {
    plugin->loadMidiSettings();
}

void GenericPluginInterface::midiSaveClick(void*) {
    if (!plugin->saveMidiSettings())
        showSaveFailure();
}

void GenericPluginInterface::midiFactoryClick(void*) {
    plugin->loadMidiFactorySettings();
}

// Only the end of learning is handled: when the flag drops to false, -1 tells the plug-in that no
// parameter is learning. Properties are told apart by address.
void GenericPluginInterface::propertyChange(const AbstractProperty* property) {
    if (property == &midiLearnActive && !midiLearnActive.get())
        plugin->learnMidi(-1);
}
