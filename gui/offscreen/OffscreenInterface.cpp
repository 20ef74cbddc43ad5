#include "gui/offscreen/OffscreenInterface.h"

#include "gui/FreeTypeText.h"
#include "gui/offscreen/OffscreenBitmap.h"
#include "gui/offscreen/OffscreenPopupMenu.h"
#include "gui/offscreen/OffscreenTimer.h"

namespace gui {

OffscreenInterface::OffscreenInterface(const Rect& bounds) {
    rootControl = new OffscreenControl(this, bounds);
}

// The components go while the clock they run on still exists.
OffscreenInterface::~OffscreenInterface() { destroyComponents(); }

void OffscreenInterface::captureMouse(Control* control) {
    if (rootControl)
        rootControl->setCaptureTarget(control);
}

Bitmap* OffscreenInterface::createBitmap() { return new OffscreenBitmap(); }

PopupMenu* OffscreenInterface::createPopupMenu() { return new OffscreenPopupMenu(this); }

SaveDialog* OffscreenInterface::createSaveDialog() { return nullptr; }

SelectFolderDialog* OffscreenInterface::createSelectFolderDialog() { return nullptr; }

Text* OffscreenInterface::createText() { return new FreeTypeText(createBitmap()); }

Timer* OffscreenInterface::createTimer() { return new OffscreenTimer(this); }

void OffscreenInterface::showMessage(const std::string& text) { messages.push_back(text); }

Bitmap* OffscreenInterface::render() {
    if (!rootControl)
        return nullptr;
    rootControl->updateBitmap();
    return rootControl->getBitmap();
}

void OffscreenInterface::injectMouseDown(const Point& p, ShiftState shift) {
    pointer = p;
    if (rootControl)
        rootControl->handleMouseDown(p, shift);
}

void OffscreenInterface::injectMouseDrag(const Point& p, ShiftState shift) {
    pointer = p;
    if (rootControl)
        rootControl->handleMouseDragged(p, shift);
}

void OffscreenInterface::injectMouseUp(const Point& p, ShiftState shift) {
    pointer = p;
    if (rootControl)
        rootControl->handleMouseUp(p, shift);
}

void OffscreenInterface::injectSwallowedMouseUp(ShiftState shift) {
    if (rootControl)
        rootControl->handleSwallowedMouseUp(shift);
}

void OffscreenInterface::hoverTo(const Point& p) {
    pointer = p;
    if (rootControl)
        rootControl->pollHover(p);
}

std::vector<int> OffscreenInterface::takeMenuAnswer() {
    if (menuAnswers.empty())
        return {};
    std::vector<int> answer = menuAnswers.front();
    menuAnswers.pop_front();
    return answer;
}

void OffscreenInterface::rootControlDeleted(OffscreenControl* root) {
    if (rootControl == root)
        rootControl = nullptr;
}

} // namespace gui
