#pragma once

#include "dsp/graph/FloatParameterSource.h"
#include "dsp/graph/WaveProducer.h"
#include "foundation/Property.h"
#include "plugin/ProductTypes.h"

// A delay line's time in ms, per sample: the Delay Time target while free, else a note value at
// the host tempo times the Delay Offset factor, limited to 10 .. 5000 ms.
class DelayTimeController : public wave::Producer {
public:
    // Neither input is owned.
    DelayTimeController(wave::Environment* environment, wave::Producer* delayTime,
                        wave::Producer* offset);
    ~DelayTimeController() override;
    DelayTimeController(const DelayTimeController&) = delete;
    DelayTimeController& operator=(const DelayTimeController&) = delete;

    // Glides the note value's time to the new tempo (beats per minute); nothing while free or
    // without a tempo.
    void sync(float tempo);
    void produce(wave::Block* out, int n, int flags) override;

    FloatParameter& getSyncTime() { return syncTime->parameter; }

    Property<DelaySync> syncMode;

private:
    FloatParameterSource* syncTime;
    wave::Producer* delayTimeInput;
    wave::Producer* offsetInput;
};
