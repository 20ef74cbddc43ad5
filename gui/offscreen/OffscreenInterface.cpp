/*
 * Runs the toolkit without a window by joining injected input, a manual clock and queues of
 * scripted answers to a control tree. Mouse calls store the pointer and then go to the root
 * control, whose painted bitmap render returns. Menus and file dialogs made here come back to take
 * the oldest answer in their queue, so a test has to script it before they open. What was shown
 * stays recorded for the test to read.
 */
#include "gui/offscreen/OffscreenInterface.h"

#include "foundation/System.h"
#include "gui/FreeTypeText.h"
#include "gui/offscreen/OffscreenBitmap.h"
#include "gui/offscreen/OffscreenDialogs.h"
#include "gui/offscreen/OffscreenPopupMenu.h"
#include "gui/offscreen/OffscreenTimer.h"
#include "gui/offscreen/PngWriter.h"

namespace gui {

OffscreenInterface::OffscreenInterface(const Rect& bounds) {
    // Made in the body, once clock and onMouseUp exist: the root's constructor is handed both.
    rootControl = new OffscreenControl(this, bounds);
    registerMessageBoxHost();
}

// The components go while the clock they run on still exists.
OffscreenInterface::~OffscreenInterface() {
    unregisterMessageBoxHost();
    destroyComponents();
}

void OffscreenInterface::captureMouse(Control* control) {
    // The root may already be gone, as rootControlDeleted clears the pointer.
    if (rootControl)
        rootControl->setCaptureTarget(control);
}

Bitmap* OffscreenInterface::createBitmap() {
    return new OffscreenBitmap();
}

PopupMenu* OffscreenInterface::createPopupMenu() {
    return new OffscreenPopupMenu(this);
}

SaveDialog* OffscreenInterface::createSaveDialog() {
    return new OffscreenSaveDialog(this);
}

SelectFolderDialog* OffscreenInterface::createSelectFolderDialog() {
    return new OffscreenSelectFolderDialog(this);
}

Text* OffscreenInterface::createText() {
    return new FreeTypeText(createBitmap());
}

Timer* OffscreenInterface::createTimer() {
    return new OffscreenTimer(this);
}

void OffscreenInterface::showMessage(const std::string& text) {
    showMessageDialog(text);
}

void OffscreenInterface::showMessageBox(const std::string& text) {
    messages.push_back(text);
}

Bitmap* OffscreenInterface::render() {
    if (!rootControl)
        return nullptr;
    // Pending painting has to be done first, or the picture would show an older state.
    rootControl->updateBitmap();
    return rootControl->getBitmap();
}

bool OffscreenInterface::saveScreenshot(const std::string& path) {
    Bitmap* picture = render();
    return picture && writePng(path, *picture);
}

void OffscreenInterface::injectMouseDown(const Point& p, ShiftState shift) {
    // Set before the event goes out, so that a handler asking for the pointer gets the new
    // position.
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
    // The stored pointer stays where it was, since no position comes with this release.
    if (rootControl)
        rootControl->handleSwallowedMouseUp(shift);
}

void OffscreenInterface::hoverTo(const Point& p) {
    pointer = p;
    if (rootControl)
        rootControl->pollHover(p);
}

void OffscreenInterface::answerMenu(const std::vector<int>& path) {
    MenuAnswer answer;
    answer.indices = path;
    menuAnswers.push_back(answer);
}

void OffscreenInterface::answerMenuByText(const std::vector<std::string>& texts) {
    MenuAnswer answer;
    answer.byText = true;
    answer.texts = texts;
    menuAnswers.push_back(answer);
}

OffscreenInterface::MenuAnswer OffscreenInterface::takeMenuAnswer() {
    // A default answer has no steps, which closes the menu without a choice.
    if (menuAnswers.empty())
        return MenuAnswer();
    MenuAnswer answer = menuAnswers.front();
    menuAnswers.pop_front();
    return answer;
}

void OffscreenInterface::answerDialog(const std::string& chosenPath) {
    dialogAnswers.push_back(DialogAnswer{true, chosenPath});
}

void OffscreenInterface::cancelDialog() {
    dialogAnswers.push_back(DialogAnswer{false, ""});
}

bool OffscreenInterface::takeDialogAnswer(const ShownDialog& shown, std::string& chosenPath) {
    // Recorded before an answer is looked for, so a dialog that finds none is listed too.
    shownDialogs.push_back(shown);
    if (dialogAnswers.empty())
        return false;
    const DialogAnswer answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    // Written on a scripted cancel too, while an empty queue leaves chosenPath as it was.
    chosenPath = answer.path;
    return answer.confirm;
}

void OffscreenInterface::rootControlDeleted(OffscreenControl* root) {
    if (rootControl == root)
        rootControl = nullptr;
}

} // namespace gui
