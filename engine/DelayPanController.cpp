#include "engine/DelayPanController.h"

DelayPanController::DelayPanController(wave::Environment* environment, wave::Producer* pan)
    : MultiProducer(environment, 2), panInput(pan) {}

void DelayPanController::produce(wave::Block* const* outs, int n, int flags) {
    if (flags & wave::cMuteCall)
        return;
    const wave::Block* block = panInput->pull(n, flags);
    if (!block)
        return;
    const float* p = block->getData();
    float* left = outs[0]->getData();
    float* right = outs[1]->getData();
    for (int i = 0; i < n; ++i) {
        float pan = p[i];
        left[i] = pan >= 0.0f ? 1.0f - pan : 1.0f;
        right[i] = pan >= 0.0f ? 1.0f : 1.0f + pan;
    }
    bool constant = panInput->isConstant();
    setOutputConstant(0, constant);
    setOutputConstant(1, constant);
}
