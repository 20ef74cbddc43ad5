#pragma once

#include "plugin/modmatrix/ModulationMatrix.h"

#include <vector>

// The one interface through which slots are read and edited, abstract over where the slot
// values live. Every implementation makes a set value visible to its getters at once, accepts -1
// (none) for source and target, lets begin/end pairs nest, and holds levels from 0 to 1.
// Not thread-safe: each thread uses its own controller.
class ModulationMatrix::Controller {
public:
    // Reserves the dependency walk's list, so that a walk never allocates.
    explicit Controller(ModulationMatrix* matrix);
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    virtual bool getSlotBypassed(int slot) const = 0;
    virtual bool getSlotInverted(int slot) const = 0;
    virtual float getSlotLevel(int slot) const = 0;
    virtual int getSlotSource(int slot) const = 0;
    virtual int getSlotTarget(int slot) const = 0;
    // Clear slots, then list the slots that use the source (aim at the target), in index order.
    virtual void getSourceSlots(int source, std::vector<int>& slots) const;
    virtual void getTargetSlots(int target, std::vector<int>& slots) const;
    virtual void setSlotBypassed(int slot, bool value) = 0;
    virtual void setSlotInverted(int slot, bool value) = 0;
    virtual void setSlotLevel(int slot, float level) = 0;
    virtual void setSlotSource(int slot, int source) = 0;
    virtual void setSlotTarget(int slot, int target) = 0;

    int getNumSlots() const { return matrix->getNumSlots(); }
    bool isSlotFree(int slot) const;
    void clearSlot(int slot);
    void makeConnection(int slot, int source, int target);
    // Exchanges two slots' contents; slots aimed at either level follow the content they
    // modulated. Opens no group of its own.
    void swapSlot(int a, int b);
    // The content at from lands at to; the contents between shift one place towards from.
    void moveSlot(int from, int to);
    // The first free slot in first..last, else the first invalid one there, else -1.
    int selectFreeSlot(int first, int last);
    bool hasSourceSlots(int source) const;
    // Invalid without level target, source or target, when bypassed, or when the slot's target
    // influences its own level or a value its source depends on. Leaves the closure in the list.
    bool isSlotValid(int slot);
    // Whether the target lies outside the closure of the last isSlotValid.
    bool isTargetValid(int target) const;
    void addSlotDependencies(int slot);
    void addTargetDependencies(int target);

    ModulationMatrix* getMatrix() const { return matrix; }

protected:
    virtual ~Controller() = default; // each owner deletes the type it made

private:
    ModulationMatrix* matrix;
    std::vector<int> dependencies;
};

// Edits the matrix's own slots; the matrix uses it to evaluate validity on the audio thread.
class ModulationMatrix::InternalController final : public ModulationMatrix::Controller {
public:
    explicit InternalController(ModulationMatrix* matrix) : Controller(matrix) {}

    void beginUpdate() override {}
    void endUpdate() override {}
    bool getSlotBypassed(int slot) const override;
    bool getSlotInverted(int slot) const override;
    // The raw static value of the slot's level target.
    float getSlotLevel(int slot) const override;
    int getSlotSource(int slot) const override;
    int getSlotTarget(int slot) const override;
    // In the order the slots were assigned, not in index order.
    void getSourceSlots(int source, std::vector<int>& slots) const override;
    void getTargetSlots(int target, std::vector<int>& slots) const override;
    void setSlotBypassed(int slot, bool value) override;
    void setSlotInverted(int slot, bool value) override;
    void setSlotLevel(int slot, float level) override;
    void setSlotSource(int slot, int source) override;
    void setSlotTarget(int slot, int target) override;
};
