#pragma once

#include "dsp/graph/FloatParameter.h"
#include "dsp/graph/FloatParameterSource.h"
#include "dsp/graph/WaveProducer.h"

#include <cstdint>
#include <memory>
#include <vector>

// Routes modulation signals onto engine values. Sources (LFOs, envelopes, MIDI controllers) reach
// targets (engine values) through slots; each slot's level is itself a target, so one slot can
// modulate another's level. Target classes give a kind of target its limits and, per class of
// source, how far a full-level slot moves it.
//
// Threads: built and configured on the constructing thread; afterwards its slots, flags, ranges
// and static values change only on the audio thread (parameter updates), and the producers run
// there. No lock: nothing here is touched from two threads at once.
class ModulationMatrix : public wave::Component {
public:
    class Controller;
    class InternalController;
    class GlobalModulationProducer;
    class GlobalAudioProducer;
    class GlobalTargetController;
    class VoiceMatrix;
    class Slot;

    // How a static value moves: glide with the automatic ramp time, or jump.
    enum Interpolation : int32_t { cInterpolationGlide = 0, cInterpolationJump = 1 };

    // The slots that use a source or aim at a target, in the order of assignment.
    class SlotClient {
    public:
        void addSlot(Slot* slot) { slots.push_back(slot); }
        // Removes every occurrence; the rest keep their order.
        void removeSlot(Slot* slot);
        Slot* getAssignedSlot(int i) const { return slots[static_cast<size_t>(i)]; }
        int getNumAssignedSlots() const { return static_cast<int>(slots.size()); }
        const std::vector<Slot*>& getAssignedSlots() const { return slots; }
        bool hasValidAssignedSlots() const;
        // Room for every slot, so that assignments on the audio thread never allocate.
        void reserveSlots(int count) { slots.reserve(static_cast<size_t>(count)); }

    private:
        std::vector<Slot*> slots;
    };

    class Slot {
    public:
        Slot(ModulationMatrix* matrix, int index) : index(index), matrix(matrix) {}

        // Configuration only, before any slot is used: no re-evaluation. Throws std::out_of_range
        // for an index that is neither -1 nor a target of the matrix.
        void setLevelTargetIndex(int target);
        // -1 for none; an index outside the matrix counts as none.
        void setSourceIndex(int source);
        void setTargetIndex(int target);
        void setBypassed(bool value);
        void setInverted(bool value);
        void updateFlags();
        void updateLevelRange();
        // The first valid slot whose level this slot's target is, or null.
        Slot* findDependentSlot() const;

        int getIndex() const { return index; }
        bool isInverted() const { return inverted; }
        bool isBypassed() const { return bypassed; }
        bool isGlobal() const { return global; }
        bool isValid() const { return valid; }
        int getLevelTargetIndex() const { return levelTargetIndex; }
        int getSourceIndex() const { return sourceIndex; }
        int getTargetIndex() const { return targetIndex; }
        bool isEmpty() const { return sourceIndex == -1 && targetIndex == -1; }

    private:
        int32_t index;
        bool inverted = false;
        bool bypassed = false;
        bool global = false;
        bool valid = false;
        int32_t levelTargetIndex = -1;
        ModulationMatrix* matrix;
        int32_t sourceIndex = -1;
        int32_t targetIndex = -1;
    };

    class Source : public SlotClient {
    public:
        Source() = default;
        // A copy starts without dependencies; assignment takes over the class alone.
        Source(const Source& other) : SlotClient(other), sourceClass(other.sourceClass) {}
        Source& operator=(const Source& other) {
            sourceClass = other.sourceClass;
            return *this;
        }

        void setClass(int value) { sourceClass = value; }
        int getClass() const { return sourceClass; }
        // A target whose value the source's output depends on; a repeat is appended again.
        void registerTargetDependency(int target) { targetDependencies.push_back(target); }
        const std::vector<int>& getTargetDependencies() const { return targetDependencies; }

    private:
        int32_t sourceClass = -1;
        std::vector<int> targetDependencies;
    };

    class TargetClass {
    public:
        enum Kind : int32_t {
            cKindControl = 0,
            cKindAudio = 1, // rendered by a GlobalAudioProducer: no static value, no limits
        };

        struct SourceRange {
            int32_t sourceClass;
            float range;
        };

        TargetClass() = default;

        // range <= 0 makes the static value's glide range maximum - minimum.
        void setLimits(float min, float max, float range);
        void getLimits(float& min, float& max, float& range) const;
        void setModulationRange(float range) { modulationRange = range; }
        // Appends even when the class already has an entry; the first entry wins.
        void setModulationRange(int sourceClass, float range);
        float getModulationRange(int sourceClass) const;
        // The owner marks an audio class before assigning it to any target.
        void setKind(Kind value) { kind = value; }
        Kind getKind() const { return kind; }

    private:
        float modulationRange = 1.0f;
        float smoothingRange = 0.0f;
        Kind kind = cKindControl;
        float maximum = 1.0f;
        float minimum = 0.0f;
        std::vector<SourceRange> sourceRanges;
    };

    // Told after each change of a target's static value or multiplier.
    class SecondaryTarget {
    public:
        virtual void staticValueChanged() = 0;

    protected:
        virtual ~SecondaryTarget() = default;
    };

    class Target : public SlotClient {
    public:
        explicit Target(wave::Environment* environment);
        // Takes the slot list, limits and values; starts without class, global only, multiplier
        // 1, no secondary target and a static value source of its own.
        Target(const Target& other);
        // Takes the class (with its limits) and the raw static value; jumps to raw x multiplier.
        Target& operator=(const Target& other);

        // Copies the class's limits; null only clears the class.
        void setClass(TargetClass* value);
        void setLimits(float min, float max, float range);
        void setMultiplier(float m);
        // The static value becomes value x multiplier.
        void setStaticValue(float value, Interpolation how);
        // The static value becomes value itself; raw value and multiplier stay.
        void setStaticParameterValue(float value, Interpolation how);
        float getModulationRange(int sourceClass) const;
        void registerSecondaryTarget(SecondaryTarget* target) { secondaryTarget = target; }
        void updateFlags();

        TargetClass* getClass() const { return targetClass; }
        bool isGlobalOnly() const { return globalOnly; }
        float getMinimum() const { return minimum; }
        float getMaximum() const { return maximum; }
        float getMultiplier() const { return multiplier; }
        float getRawStaticValue() const { return rawStaticValue; }
        SecondaryTarget* getSecondaryTarget() const { return secondaryTarget; }
        FloatParameter& getStaticValue() { return staticValue; }
        const FloatParameter& getStaticValue() const { return staticValue; }
        wave::Producer* getStaticValueSource() { return &staticValueSource; }

    private:
        void moveStaticValue(float value, Interpolation how);
        void notifySecondaryTarget();

        TargetClass* targetClass = nullptr;
        bool globalOnly = true;
        float maximum = 1.0f;
        float minimum = 0.0f;
        float multiplier = 1.0f;
        SecondaryTarget* secondaryTarget = nullptr;
        FloatParameter staticValue;
        FloatParameterForwarder staticValueSource;
        float rawStaticValue = 0.0f;
    };

    // Removes idle voices from the active list; runs as an automatic mute call at each block end.
    class VoiceTracker : public wave::Source {
    public:
        // A voice whose gate rests at zero.
        class IsVoiceIdle {
        public:
            explicit IsVoiceIdle(int n) : n(n) {}
            bool operator()(VoiceMatrix* voice) const;

        private:
            int n;
        };

        VoiceTracker(wave::Environment* environment, std::vector<VoiceMatrix*>* voices);
        void produce(wave::Block* block, int n, int flags) override;

    private:
        std::vector<VoiceMatrix*>* voices;
    };

    // Throws std::invalid_argument for a negative count.
    ModulationMatrix(wave::Environment* environment, int numSources, int numTargets,
                     int numTargetClasses, int numSlots);
    ModulationMatrix(const ModulationMatrix&) = delete;
    ModulationMatrix& operator=(const ModulationMatrix&) = delete;
    virtual ~ModulationMatrix();

    // By index, unchecked.
    Slot* getSlot(int i) { return &slots[static_cast<size_t>(i)]; }
    const Slot* getSlot(int i) const { return &slots[static_cast<size_t>(i)]; }
    Source* getSource(int i) { return &sources[static_cast<size_t>(i)]; }
    const Source* getSource(int i) const { return &sources[static_cast<size_t>(i)]; }
    Target* getTarget(int i) { return &targets[static_cast<size_t>(i)]; }
    const Target* getTarget(int i) const { return &targets[static_cast<size_t>(i)]; }
    TargetClass* getTargetClass(int i) { return &targetClasses[static_cast<size_t>(i)]; }

    int getNumSlots() const { return static_cast<int>(slots.size()); }
    int getNumSources() const { return static_cast<int>(sources.size()); }
    int getNumTargets() const { return static_cast<int>(targets.size()); }
    int getNumTargetClasses() const { return static_cast<int>(targetClasses.size()); }

    // Configuration; these throw std::out_of_range for an index outside the matrix, so that the
    // audio thread never meets one.
    void setSourceClass(int source, int sourceClass);
    // -1 clears the class and keeps the limits.
    void setTargetClass(int target, int targetClass);
    void setGlobalSourceInput(int source, wave::Producer* input);
    bool isSourceGlobal(int source) const;
    wave::Producer* getGlobalSourceInput(int source) const;

    wave::Producer* getGlobalModulationProducer(int target) const;
    // The lists the producers read at each slice: one entry per source, one per target.
    const std::vector<wave::Producer*>& getGlobalSourceInputs() const { return globalSourceInputs; }
    const std::vector<wave::Producer*>& getModulationProducers() const {
        return modulationProducers;
    }
    // Made on the first request, then the same object; ask during construction, as making one
    // allocates. Throws std::out_of_range for an index outside the matrix.
    wave::Producer* getGlobalTargetController(int target);

    // Re-evaluates every non-empty slot that is not valid; valid slots keep their flag.
    void updateInvalidSlots();

    InternalController* getInternalController() const { return internalController.get(); }

    // A new voice, not yet active, owned by the caller.
    VoiceMatrix* createVoiceMatrix();
    // Appends the voice to the active list unless it is already there.
    void noteOn(VoiceMatrix* voice);
    const std::vector<VoiceMatrix*>& getActiveVoices() const { return activeVoices; }
    int getVoiceCount() const { return voiceCount; }

private:
    void checkSource(int source) const;
    void checkTarget(int target) const;

    std::vector<VoiceMatrix*> activeVoices;
    std::unique_ptr<InternalController> internalController;
    std::vector<wave::Producer*> modulationProducers;
    std::vector<wave::Producer*> globalSourceInputs;
    std::vector<wave::Producer*> globalTargetControllers;
    int32_t voiceCount = 0;
    std::vector<Slot> slots;
    std::vector<Source> sources;
    std::vector<TargetClass> targetClasses;
    std::vector<Target> targets;
    VoiceTracker voiceTracker;
};
