#pragma once

#include "gui/Control.h"
#include "gui/Geometry.h"

#include <cstdint>
#include <vector>

class ModulationMatrixPluginInterface;

namespace gui {
class Knob;
}

// The registry of drop targets and the dimming under every modulation view: prepared, it covers
// the editor at alpha 64 and carries the registered knobs above the dimming, each at its window
// place; restored, every knob is back in its container. During a drag it highlights the knob
// under the pointer.
class ModulationTargetLayer : public gui::Control {
public:
    struct Target {
        gui::Knob* knob;
        gui::Control* parent; // the knob's parent when it was registered
        int32_t targetIndex;
        gui::Point connectionPoint; // where lines end, in the knob's coordinates
    };

    explicit ModulationTargetLayer(ModulationMatrixPluginInterface* editor);
    ~ModulationTargetLayer() override;

    void paint(const gui::Canvas& canvas) override;

    // A null knob erases every record of the target.
    void registerTarget(int targetIndex, gui::Knob* knob);
    void prepare();
    void restore();
    // Highlights the knob hit at the point (layer coordinates), if any.
    void updateDrag(const gui::Point& point);

    int getTargetIndex(gui::Knob* knob) const;
    int getSelectedTargetIndex() const;
    gui::Point getDragTargetPos(int targetIndex) const;
    const std::vector<Target>& getTargets() const { return targets; }

private:
    void unregisterTarget(int targetIndex);
    void lift(const Target& record);
    void land(const Target& record);
    gui::Rect restingBounds(gui::Knob* knob, gui::Control* container) const;
    const Target* findRecord(gui::Knob* knob) const;
    bool hasOtherRecord(const Target& record) const;

    int selectedTarget = -1; // position in targets
    std::vector<Target> targets;
};
