#pragma once

#include "dsp/graph/WaveNodes.h"
#include "foundation/Property.h"

#include <vector>

// Turns a level signal (its input) into gate events: on as soon as the level reaches the
// threshold, off once it has stayed below half the threshold for more than the hold time.
class Trigger : public PropertyOwner, public wave::Output {
public:
    enum State { Off = 0, On = 1 };
    struct TriggerEvent {
        State state;
        int offset; // sample within the slice
    };

    explicit Trigger(wave::Environment* environment);
    virtual ~Trigger() = default;

    // Pulls the input and fills the event list for the next n samples.
    void evaluate(int n, int flags);
    // Sets the state and records an event when it changes.
    void doTrigger(int offset, State newState);
    void propertyChange(const AbstractProperty* property) override;

    const std::vector<TriggerEvent>& getEvents() const { return events; }
    State getState() const { return state; }
    int getHoldSamples() const { return holdSamples; }

    Property<float> holdTime; // milliseconds
    Property<bool> enabled;
    LimitedProperty<float> threshold;

private:
    void updateHoldSamples();

    int holdCounter = 0;
    int holdSamples = 1;
    std::vector<TriggerEvent> events;
    State state = Off;
};
