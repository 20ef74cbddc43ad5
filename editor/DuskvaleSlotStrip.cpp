// The modulation slot strip: eight rebindable slot units, the mask over what has no effect, and
// the stage that reorders slots by drag.

#include "editor/DuskvaleSlotStrip.h"

#include "editor/DuskvaleHints.h"
#include "editor/GestureParts.h"
#include "editor/ModulationTargetKnob.h"
#include "editor/SlotOrderButton.h"
#include "foundation/Helpers.h"
#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/SelectButton.h"
#include "gui/Switch.h"
#include "gui/Text.h"
#include "gui/Timer.h"
#include "gui/ToggleButton.h"
#include "plugin/modmatrix/ModMatrixParamController.h"
#include "plugin/modmatrix/ModulationMatrixParameterSet.h"

#include <algorithm>

namespace {

// The middle of a unit is what these two rows leave: with a unit height of 95 it runs from 24 to
// 71, 47 high.
constexpr int cRowHeight = 24; // the target row on top, the source row at the bottom
// Width kept clear at the left of a bypassed slot's middle part, so that the bypass toggle and the
// clear button, which start 4 from the unit's edge, stay uncovered.
constexpr int cBypassColumn = 16;

} // namespace

// Each child is placed at the unit's (x, y) plus an offset, so the unit can be moved by changing
// only the two arguments. The select buttons are handed their parameters when they are created;
// the remaining bindings are made by setSlotIndex at the end.
DuskvaleInterface::SlotUnit::SlotUnit(DuskvaleInterface* editor, int unitIndex, int x, int y)
    : gui::Component(editor->getUserInterface()), editor(editor) {
    container = editor->createContainer(x, y, cWidth, cHeight);
    editor->setActiveContainer(container);
    ModulationSlotParameterSet* parameters = slotParameters(unitIndex);
    targetSelect =
        editor->createSelectButton(x + 3, y + 6, 75, editor->plainButtonStyle, parameters->target);
    targetSelect->hint = std::string(cHintSlotTarget);
    levelKnob = editor->createTargetKnob(x + 39, y + 31, editor->smallKnobStyle);
    levelKnob->hint = std::string(cHintSlotLevel);
    invertSwitch = editor->createSwitch(x + 19, y + 36, editor->verticalSwitchStyle);
    invertSwitch->hint = std::string(cHintSlotInvert);
    sourceSelect =
        editor->createSelectButton(x + 3, y + 73, 75, editor->plainButtonStyle, parameters->source);
    sourceSelect->hint = std::string(cHintSlotSource);
    numberLabel = editor->createLabel(x + 3, y + 20, 14, 20);
    numberLabel->horizontalAlignment = 1;
    numberLabel->verticalAlignment = 1;
    numberLabel->text->size = 7;
    numberLabel->text->color = gui::Color(255, 255, 255, 255);
    bypassToggle = editor->createToggleButton(x + 4, y + 37, editor->bypassButtonStyle);
    bypassToggle->hint = std::string(cHintSlotByPass);
    clearButton = editor->createButton(x + 4, y + 51, 12, editor->clearButtonStyle);
    clearButton->hint = std::string(cHintSlotClear);
    clearButton->onClick = makeHandler(this, &SlotUnit::clearButtonClick);
    warningImage = editor->createImage(x + 47, y + 2, "SlotWarning.png");
    warningImage->hint = std::string(cHintSlotWarning);
    // Hidden until updateWarning finds a reason to show it.
    warningImage->visible = false;
    orderHandle = editor->createSlotOrderButton(x + 30, y, editor->slotDragButtonStyle, unitIndex);
    // Has to come last: it writes to the number label and the order handle and binds the other
    // controls. slotIndex is still -1 here, so nothing is unbound first.
    setSlotIndex(unitIndex);
}

ModulationSlotParameterSet* DuskvaleInterface::SlotUnit::slotParameters(int slot) const {
    return editor->duskvale->slotParameters.at(slot);
}

// Binds (or with on false unbinds) the slot's five parameters, in the order target, level,
// bypass, invert, source.
void DuskvaleInterface::SlotUnit::bind(int slot, bool on) {
    ModulationSlotParameterSet* parameters = slotParameters(slot);
    // The calls are qualified because the editor has setControl in two bases. The level goes
    // through the modulation matrix one, which also takes a target index, since a slot's level can
    // itself be modulated: slot 3 uses cFirstSlotLevelTarget + 3.
    editor->GenericPluginInterface::setControl(parameters->target, on ? targetSelect : nullptr);
    editor->ModulationMatrixPluginInterface::setControl(
        parameters->level, DuskvalePlugin::cFirstSlotLevelTarget + slot, on ? levelKnob : nullptr);
    editor->GenericPluginInterface::setControl(parameters->bypassed, on ? bypassToggle : nullptr);
    editor->GenericPluginInterface::setControl(parameters->inverted, on ? invertSwitch : nullptr);
    editor->GenericPluginInterface::setControl(parameters->source, on ? sourceSelect : nullptr);
}

// Passing -1 leaves the unit without a slot. Unbinding names only the slot, not the unit, so two
// units must not share a slot even in passing: the first to leave would also pass null for the
// other's parameters.
void DuskvaleInterface::SlotUnit::setSlotIndex(int slot) {
    if (slot == slotIndex)
        return;
    // The old slot must be released while slotIndex still holds it.
    if (slotIndex != -1)
        bind(slotIndex, false);
    slotIndex = slot;
    orderHandle->slot = slot;
    // Slots count from 0 and are shown from 1, so slot 10 reads "11".
    const std::string number = intToStr(slot + 1);
    if (numberLabel->text->text.get() != number)
        numberLabel->text->text = number;
    if (slot != -1)
        bind(slot, true);
}

void DuskvaleInterface::SlotUnit::clearButtonClick(void*) {
    if (slotIndex != -1)
        editor->duskvale->getModMatrixController()->clearSlot(slotIndex);
}

void DuskvaleInterface::SlotUnit::updateWarning() {
    if (slotIndex == -1)
        return;
    ModulationMatrix::Controller* controller = editor->duskvale->getModMatrixController();
    // A source or target of -1 is unassigned. Unassigned and bypassed slots are ruled out first,
    // because there the lack of effect is expected and needs no warning.
    const bool shown =
        controller->getSlotSource(slotIndex) != -1 && controller->getSlotTarget(slotIndex) != -1 &&
        !controller->getSlotBypassed(slotIndex) && !controller->isSlotValid(slotIndex);
    // Assigned only on a change, so repeated calls leave the image alone.
    if (warningImage->visible.get() != shown)
        warningImage->visible = shown;
}

DuskvaleInterface::SlotMask::SlotMask(DuskvaleInterface* editor)
    : gui::Control(editor->getUserInterface()), editor(editor) {
    // 640 is eight units of 80, so paint can place unit n at 80 * n in the mask's own coordinates.
    setBounds(0, 0, 640, SlotUnit::cHeight);
    opacity = cOpacity;
}

// Reads the controller afresh on each paint and keeps no state, so the mask has to be repainted
// after a change of slot or bank. The colour is opaque; the translucency comes from the control's
// opacity.
void DuskvaleInterface::SlotMask::paint(const gui::Canvas& canvas) {
    const gui::Color color(171, 188, 146, 255);
    const int h = bounds.get().getHeight();
    ModulationMatrix::Controller* controller = editor->duskvale->getModMatrixController();
    for (int unit = 0; unit < cNumSlotUnits; ++unit) {
        const int x = SlotUnit::cWidth * unit;
        // Unit 2 of bank 1 shows slot 8 * 1 + 2 = 10.
        const int slot = cNumSlotUnits * editor->activeBank + unit;
        if (controller->isSlotValid(slot))
            continue;
        // Bypass is tested before the assignments, so a bypassed slot looks the same whether or
        // not it has a source and target. Three rectangles leave one gap, from 0 to 16 across and
        // 24 to 71 down.
        if (controller->getSlotBypassed(slot)) {
            canvas.fillRect(gui::Rect(gui::Point(x, 0), SlotUnit::cWidth, cRowHeight), color);
            canvas.fillRect(gui::Rect(gui::Point(x, h - cRowHeight), SlotUnit::cWidth, cRowHeight),
                            color);
            canvas.fillRect(gui::Rect(gui::Point(x + cBypassColumn, cRowHeight),
                                      SlotUnit::cWidth - cBypassColumn, h - 2 * cRowHeight),
                            color);
            continue;
        }
        // An assigned row stays uncovered and an unassigned one is covered with the middle. With a
        // target but no source the cover runs from 24 to 95, with neither from 0 to 95, and with
        // both on a slot that still has no effect from 24 to 71.
        const int top = controller->getSlotTarget(slot) != -1 ? cRowHeight : 0;
        const int bottom = controller->getSlotSource(slot) != -1 ? h - cRowHeight : h;
        canvas.fillRect(gui::Rect(x, top, x + SlotUnit::cWidth, bottom), color);
    }
}

DuskvaleInterface::DuskvaleSlotOrderStage::DuskvaleSlotOrderStage(DuskvaleInterface* editor)
    : SlotOrderStage(editor), editor(editor) {
    gui::UserInterface* ui = editor->getUserInterface();
    parent = ui->getWindow();

    ghost = new gui::Image(ui);
    ghost->parent = this;
    ghost->bitmap->resize(SlotUnit::cWidth, SlotUnit::cHeight);
    // The black fill shows only as a one pixel outline, since the grey one is inset by a pixel on
    // each side.
    ghost->bitmap->fillRect(gui::Rect(0, 0, SlotUnit::cWidth, SlotUnit::cHeight),
                            gui::Color(0, 0, 0, 255));
    ghost->bitmap->fillRect(gui::Rect(1, 1, SlotUnit::cWidth - 1, SlotUnit::cHeight - 1),
                            gui::Color(100, 100, 100, 255));
    ghost->opacity = 60;
    ghost->visible = false;

    marker = new gui::Image(ui);
    marker->parent = this;
    marker->visible = false;
    marker->bitmap->resize(5, SlotUnit::cHeight);
    marker->bitmap->fillRect(gui::Rect(0, 0, 5, SlotUnit::cHeight), gui::Color(0, 0, 0, 255));
    marker->opacity = 75;

    // updateOrder switches this timer on and off; each tick steps the bank once.
    bankTimer = createGestureTimer(ui, cBankStepInterval,
                                   makeHandler(this, &DuskvaleSlotOrderStage::timerTimer));
}

// Rounds the pointer to the nearest boundary between units, then turns the boundary into the index
// the slot has after the move. Beyond the dragged slot that is one less, as its old place closes
// up. With from 2 in bank 0, x 330 gives boundary 370 / 80 = 4 and result 3, while x 170 and x 210
// give boundaries 2 and 3 and both result in 2, no move.
void DuskvaleInterface::DuskvaleSlotOrderStage::updateResultIndex(const gui::Point& point) {
    const int x = std::clamp(point.x, 0, bounds.get().getWidth());
    result = cNumSlotUnits * bank + (x + SlotUnit::cWidth / 2) / SlotUnit::cWidth;
    if (result > from)
        --result;
}

// Goes back from the index to the boundary: a slot moving up lands after the unit at result, one
// moving down lands before it. With from 2, result 3 gives 240 + 80 - 2 = 318, which centres the 5
// wide marker on the boundary at 320; result 1 gives 78.
gui::Point DuskvaleInterface::DuskvaleSlotOrderStage::getResultMarkerPosition(const gui::Point&) {
    const int m = result % cNumSlotUnits;
    const int half = marker->bounds.get().getWidth() / 2;
    const int x = SlotUnit::cWidth * m + (result > from ? SlotUnit::cWidth : 0) - half;
    return gui::Point(x, cSlotStripTop);
}

void DuskvaleInterface::DuskvaleSlotOrderStage::beginOrder(const gui::Point& point,
                                                           SlotOrderButton* handle) {
    visible = true;
    ghost->visible = true;
    from = handle->slot;
    bank = from / cNumSlotUnits;
    // Keeps the ghost's left edge at the same distance from the pointer. For slot 10 grabbed at x
    // 175 the offset is 160 - 175 = -15, so the ghost starts exactly over its unit at 160.
    grabOffset = gui::Point((from % cNumSlotUnits) * SlotUnit::cWidth - point.x, 0);
    ghost->setPosition(gui::Point(grabOffset.x + point.x, grabOffset.y + point.y));
    // Needs from and bank, so it follows both. The marker stays hidden until the first
    // updateOrder.
    updateResultIndex(point);
}

void DuskvaleInterface::DuskvaleSlotOrderStage::updateOrder(const gui::Point& point) {
    ghost->setPosition(gui::Point(grabOffset.x + point.x, grabOffset.y + point.y));
    updateResultIndex(point);
    marker->setPosition(getResultMarkerPosition(point));
    // No marker is shown where a drop would leave the slot in place.
    marker->visible = result != from;
    const int width = bounds.get().getWidth();
    // The edges themselves count as inside; only a pointer beyond them steps the bank, and coming
    // back stops the timer.
    edgeDirection = point.x < 0 ? -1 : point.x > width ? 1 : 0;
    bankTimer->enabled = edgeDirection != 0;
}

void DuskvaleInterface::DuskvaleSlotOrderStage::timerTimer(void*) {
    const int newBank = std::clamp(bank + edgeDirection, 0, cNumBanks - 1);
    // At the first or last bank there is nothing further to step to, so the destination stays as
    // it is.
    if (newBank == bank)
        return;
    // Kept because the shift of the destination below needs both banks: from bank 0 to 1, result 5
    // becomes 13.
    const int oldBank = bank;
    bank = newBank;
    editor->activateSlotBank(newBank);
    // The destination keeps its place in the bank, but never leaves the matrix: at the first or
    // last bank a destination on the outer boundary would lie beyond it.
    const int lastSlot = cNumBanks * cNumSlotUnits - 1;
    result = std::clamp(result + cNumSlotUnits * (newBank - oldBank), 0, lastSlot);
}

void DuskvaleInterface::DuskvaleSlotOrderStage::endOrder() {
    visible = false;
    ghost->visible = false;
    marker->visible = false;
    const int lastSlot = cNumBanks * cNumSlotUnits - 1;
    // Both indexes are -1 until a drag has begun, and moveSlot is reached only with indexes inside
    // the matrix.
    if (from >= 0 && from <= lastSlot && result >= 0 && result <= lastSlot)
        editor->duskvale->getModMatrixController()->moveSlot(from, result);
    bankTimer->enabled = false;
}
