/*
 * Turns key events into noteOn and noteOff calls on the registered voices and mixes those that
 * sound. In polyphonic mode a key takes a free or stolen voice, and the note history supplies the
 * pitch to glide from. In the other modes the first voice plays alone, and the list of held notes
 * lets it return to an earlier key. Both the voice search and the mix look only at the first
 * activeEnd contexts.
 */
#include "dsp/VoiceManager.h"

#include "dsp/kernels/VectorKernels.h"

#include <algorithm>
#include <cstdint>

namespace {

const int cChordTime = 100; // ms: notes closer together than this do not glide from each other

// Milliseconds on a clock that wraps at 32 bits; differences of such times stay right across
// the wrap.
inline int wrappingMilliseconds(int64_t elapsed) {
    return int(uint32_t(uint64_t(elapsed)));
}
inline int timeBetween(int earlier, int later) {
    // Subtracting as unsigned is defined across the wrap, where signed subtraction would overflow:
    // from 2147483647 to -2147483648 gives 1 ms.
    return int(uint32_t(later) - uint32_t(earlier));
}

} // namespace

VoiceManager::VoiceManager(wave::Environment* environment, int outputs)
    : MultiProducer(environment, outputs), polyphony(this, 10), mode(this, cMonoPolyphonic),
      portamentoMode(this, 0), timer(createIntervalTimer()) {
    // Both lists are capped at this size before each insertion, so key events never make them
    // allocate.
    noteHistory.reserve(cHistorySize);
    heldNotes.reserve(cHistorySize);
}

VoiceManager::~VoiceManager() = default;

void VoiceManager::registerNoteVoice(NoteVoice* voice) {
    if (!voice)
        return;
    voices.push_back({0, 0, voice});
    updateCurVoicesEnd();
}

void VoiceManager::updateCurVoicesEnd() {
    // Loops index voices up to this value without a further check, so it must not exceed their
    // number: polyphony 10 with 3 voices gives 3, a negative polyphony 0.
    activeEnd = std::min(std::max(polyphony.get(), 0), int(voices.size()));
}

void VoiceManager::propertyChange(const AbstractProperty* property) {
    if (property == &mode) {
        for (VoiceContext& context : voices)
            context.voice->noteOff(1.0f);
        heldNotes.clear();
    } else if (property == &polyphony) {
        updateCurVoicesEnd();
    }
}

bool VoiceManager::isDown(int note) const {
    // A context keeps its note after the key is released, so the note alone does not prove that
    // the key is down.
    for (const VoiceContext& context : voices)
        if (context.note == note && context.voice->isKeyDown())
            return true;
    return false;
}

VoiceManager::VoiceContext* VoiceManager::getNextFreeNoteVoice() {
    for (int k = 0; k < activeEnd; ++k)
        if (voices[size_t(k)].voice->isFree())
            return &voices[size_t(k)];
    // Steal: a released voice before a held one, and the oldest start among them.
    VoiceContext* candidate = nullptr;
    bool candidateReleased = false;
    for (int k = 0; k < activeEnd; ++k) {
        VoiceContext& context = voices[size_t(k)];
        bool released = !context.voice->isKeyDown();
        // With a held voice of age 5 and released ones of ages 7 and 6, the one of age 6 is taken.
        // The result stays null only when no voice is active.
        if (!candidate || (released && !candidateReleased) ||
            (released == candidateReleased && context.age < candidate->age)) {
            candidate = &context;
            candidateReleased = released;
        }
    }
    if (candidate)
        candidate->voice->noteOff(1.0f);
    return candidate;
}

int VoiceManager::getPortamentoStartNote(int time) {
    if (!isPolyphonic() || noteHistory.empty())
        return 0;
    // Searches from the newest entry back. With entries at 1000 and 1500 ms and a key at 1520 ms,
    // the second is only 20 ms old and is passed over, so the glide starts from the first.
    for (size_t k = noteHistory.size(); k-- > 0;) {
        if (timeBetween(noteHistory[k].time, time) < cChordTime)
            continue;
        int note = noteHistory[k].note;
        // Used up, so that the next note of the same chord finds a different start note.
        noteHistory.erase(noteHistory.begin() + std::ptrdiff_t(k));
        return note;
    }
    return 0;
}

void VoiceManager::addToNoteHistory(int note, int time) {
    // Keeps each note in the history at most once, at its latest position.
    noteHistory.erase(std::remove_if(noteHistory.begin(), noteHistory.end(),
                                     [note](const NoteEvent& event) { return event.note == note; }),
                      noteHistory.end());
    // Bounded, so that the audio thread never grows it: the oldest entry makes room.
    if (noteHistory.size() >= size_t(cHistorySize))
        noteHistory.erase(noteHistory.begin());
    noteHistory.push_back({note, time});
}

void VoiceManager::keyDown(int note, float velocity) {
    if (!isPolyphonic()) {
        if (heldNotes.size() >= size_t(cHistorySize))
            heldNotes.erase(heldNotes.begin());
        heldNotes.push_back(note);
        if (voices.empty())
            return;
        VoiceContext& context = voices.front();
        context.note = note;
        context.age = noteCounter;
        // In legato mode a key pressed with no other held starts at its own pitch, without a
        // glide.
        int start = portamentoMode.get() == cLegato && heldNotes.size() == 1 ? note : 0;
        context.voice->noteOn(float(note), start, velocity);
        return;
    }

    int time = wrappingMilliseconds(timer->getElapsed());
    // Looked up before this note is added, because adding it removes its own earlier entry. The
    // legato test also has to precede the voice search, which may release the very voice that
    // holds the start note.
    int start = getPortamentoStartNote(time);
    if (start == 0 || (portamentoMode.get() == cLegato && !isDown(start)))
        start = note;
    addToNoteHistory(note, time);
    ++noteCounter;
    if (VoiceContext* context = getNextFreeNoteVoice()) {
        context->note = note;
        context->age = noteCounter;
        context->voice->noteOn(float(note), start, velocity);
    }
}

void VoiceManager::keyUp(int note, float velocity) {
    if (isPolyphonic()) {
        // Covers every registered voice, so a key is still released if its voice has dropped out
        // of the active range since.
        for (VoiceContext& context : voices)
            if (note == 0 || (context.note == note && context.voice->isKeyDown()))
                context.voice->noteOff(velocity);
        return;
    }
    if (note == 0)
        heldNotes.clear();
    else
        heldNotes.erase(std::remove(heldNotes.begin(), heldNotes.end(), note), heldNotes.end());
    if (voices.empty())
        return;
    // With 60, 62 and 64 held in that order, releasing 64 brings back 62.
    if (heldNotes.empty())
        voices.front().voice->noteOff(velocity);
    else
        voices.front().voice->noteOn(float(heldNotes.back()), 0, 1.0f); // back to the previous key
}

void VoiceManager::produce(wave::Block* const* blocks, int n, int flags) {
    const bool mute = flags & wave::cMuteCall;
    const float* silence = getEnvironment()->getSilentBlock()->getData();
    bool sounding = false;
    for (int k = 0; k < activeEnd; ++k) {
        NoteVoice* voice = voices[size_t(k)].voice;
        if (voice->isFree())
            continue;
        wave::Producer* amplitude = mute ? nullptr : voice->getAmplitude();
        const wave::Block* amplitudeBlock = amplitude ? amplitude->pull(n, flags) : nullptr;
        const float* gain = voice->produceGain(n, flags);
        if (mute)
            continue; // the voice has moved on; nothing is read
        // A missing amplitude or gain reads as zero, not as one, so such a voice adds nothing.
        const float* a = amplitudeBlock ? amplitudeBlock->getData() : silence;
        const float* g = gain ? gain : silence;
        for (int i = 0; i < getOutputCount(); ++i) {
            wave::Producer* output = voice->getOutput(i);
            const wave::Block* signal = output ? output->pull(n, flags) : nullptr;
            const float* s = signal ? signal->getData() : silence;
            float* out = blocks[i]->getData();
            if (sounding)
                vectorMul3AddFast(s, a, g, out, out, n);
            else
                vectorMultiply3Fast(s, a, g, out, n);
        }
        // Set only after the channel loop, since the first voice has to overwrite every output
        // block, not just the first.
        sounding = true;
    }
    if (sounding || mute)
        return;
    // No voice has written, so the blocks still hold whatever was in them before.
    for (int i = 0; i < getOutputCount(); ++i)
        std::fill(blocks[i]->getData(), blocks[i]->getData() + n, 0.0f);
}
