#pragma once

#include <string>

class AbstractPluginParameter;
class GenericPlugin;

// Something a learned MIDI controller can drive that is not a host parameter. Its index is
// 0x100000 plus its position among the engine's MIDI-virtual parameters.
class MidiVirtualPluginParameter {
public:
    MidiVirtualPluginParameter(GenericPlugin* plugin, const std::string& name);
    MidiVirtualPluginParameter(const MidiVirtualPluginParameter&) = delete;
    MidiVirtualPluginParameter& operator=(const MidiVirtualPluginParameter&) = delete;
    virtual ~MidiVirtualPluginParameter() = default;

    virtual void receiveMessage(float normalized) = 0;

    int getIndex() const { return index; }
    const std::string& getName() const { return name; }

private:
    int index;
    std::string name;
};

// Moves two parameters together: the controller sets the centre of the pair, and the distance
// between them survives a sweep into a limit and back.
class MidiDuoVirtualPluginParameter : public MidiVirtualPluginParameter {
public:
    MidiDuoVirtualPluginParameter(GenericPlugin* plugin, const std::string& name,
                                  AbstractPluginParameter* first, AbstractPluginParameter* second);

    void receiveMessage(float normalized) override;

private:
    float lastSpread = 0.0f;
    float spread = 0.0f;
    AbstractPluginParameter* first;
    AbstractPluginParameter* second;
};
