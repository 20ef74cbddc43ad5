/*
 * Runs change() at once outside brackets, or marks it pending for the endUpdate that brings the
 * depth to zero.
 */
#include "foundation/UpdatedObject.h"

void Update::endUpdate() {
    if (object) {
        UpdatedObject* o = object;
        // Cleared first, so a later call, such as the destructor's, cannot lower the depth twice.
        object = nullptr;
        o->endUpdate();
    }
}

void UpdatedObject::runChange() {
    state = cNotifying;
    change();
    state = cIdle;
}

void UpdatedObject::notifyChange() {
    if (updateDepth != 0) {
        state = cChangePending;
        return;
    }
    if (state == cNotifying)
        return;
    runChange();
}

Update* UpdatedObject::beginUpdate() {
    ++updateDepth;
    return new Update(this);
}

void UpdatedObject::endUpdate() {
    --updateDepth;
    if (updateDepth == 0 && state == cChangePending)
        runChange();
}
