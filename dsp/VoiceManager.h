#pragma once

#include "dsp/graph/WaveMultiProducer.h"
#include "foundation/Property.h"
#include "foundation/System.h"

#include <memory>
#include <vector>

// A voice of an instrument, as the voice manager drives it. The manager does not own voices.
class NoteVoice {
public:
    virtual ~NoteVoice() = default;
    // Silent; may be reused.
    virtual bool isFree() = 0;
    // The voice's amplitude signal (for example its envelope).
    virtual wave::Producer* getAmplitude() = 0;
    // Renders and returns n gain samples for this block.
    virtual const float* produceGain(int n, int flags) = 0;
    virtual wave::Producer* getOutput(int channel) = 0;
    virtual bool isKeyDown() = 0;
    // A start note of 0 gives none: a monophonic voice glides from where it is.
    virtual void noteOn(float note, int portamentoStartNote, float velocity) = 0;
    virtual void noteOff(float velocity) = 0;
};

// Assigns key events to registered voices, steals voices when all are busy, picks the start note
// of a portamento glide from the recent notes, and mixes the sounding voices into its outputs.
class VoiceManager : public wave::MultiProducer, public PropertyOwner {
public:
    struct VoiceContext {
        int note = 0;
        int age = 0; // the note counter when the voice was started
        NoteVoice* voice = nullptr;
    };
    struct NoteEvent {
        int note;
        int time; // milliseconds on the manager's interval timer
    };

    static constexpr int cHistorySize = 128;
    static constexpr int cMonoPolyphonic = 1;
    static constexpr int cLegato = 1;

    VoiceManager(wave::Environment* environment, int outputs);
    ~VoiceManager() override;

    // While the instrument is built.
    void registerNoteVoice(NoteVoice* voice);

    void keyDown(int note, float velocity);
    // Note 0: all notes off.
    void keyUp(int note, float velocity);
    bool isDown(int note) const;

    VoiceContext* getNextFreeNoteVoice();
    int getPortamentoStartNote(int time);
    void addToNoteHistory(int note, int time);
    void updateCurVoicesEnd();

    void produce(wave::Block* const* blocks, int n, int flags) override;
    void propertyChange(const AbstractProperty* property) override;

    const std::vector<NoteEvent>& getNoteHistory() const { return noteHistory; }
    const std::vector<int>& getHeldNotes() const { return heldNotes; }
    const std::vector<VoiceContext>& getVoices() const { return voices; }
    int getActiveVoiceCount() const { return activeEnd; }

    Property<int> polyphony; // the most voices used at once
    Property<int> mode;      // 1 polyphonic, other monophonic
    Property<int>
        portamentoMode; // 1 glides only from notes still held, other from the previous note

private:
    bool isPolyphonic() const { return mode.get() == cMonoPolyphonic; }

    std::vector<NoteEvent> noteHistory;
    std::vector<int> heldNotes;
    std::unique_ptr<IntervalTimer> timer;
    int noteCounter = 0;
    int activeEnd = 0; // the active voices are the first activeEnd contexts
    std::vector<VoiceContext> voices;
};
