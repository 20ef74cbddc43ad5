// Until the product's own editor exists: the generic editor on the window's background, with a
// row of knobs on the first parameters so that the host has controls to find.

#include "editor/PluginInterfaceFactory.h"

#include <algorithm>
#include <memory>

namespace {

class StandInEditor : public GenericPluginInterface {
public:
    StandInEditor(gui::UserInterface* ui, GenericPlugin* plugin, InterfaceListener* listener)
        : GenericPluginInterface(ui, plugin, listener, "Background.png", 1.0f) {
        auto* style = new gui::Knob::Style(ui);
        style->loadFromResource("KnobNormalBack.png", "KnobNormalOverlay.png", "KnobActiveBack.png",
                                "KnobActiveOverlay.png", "KnobRotateOverlay.png",
                                "KnobDownOverlay.png");
        for (int i = 0; i < std::min(8, plugin->getNumParameters()); ++i)
            setControl(*plugin->getParameter(i), createKnob(40 + 70 * i, 220, style));
    }
};

} // namespace

GenericPluginInterface*
createPluginInterfaceInstance(gui::UserInterface* ui, GenericPlugin* plugin,
                              GenericPluginInterface::InterfaceListener* listener) {
    auto editor = std::make_unique<StandInEditor>(ui, plugin, listener);
    editor->initialize();
    return editor.release();
}
