/*
 * Turns presses, drags and clicks on a label into parameter edits and draws the parameter's
 * display value. A press with tapping off starts a drag and restarts the stopwatch; a quick
 * release arms tapping, and the next press reads that same stopwatch as the tapped time. Edits
 * leave only through the listener, and the shown text is rebuilt in paint from the transform, so
 * the label keeps no value of its own.
 */
#include "editor/FloatValueLabel.h"

#include <cstdint>
#include <cstdlib>

#include "foundation/Helpers.h"
#include "gui/Canvas.h"
#include "gui/Text.h"
#include "plugin/FloatPluginParameter.h"
#include "plugin/FloatPluginParameterTransform.h"

namespace {
constexpr int cTapCancelMs = 5000;
constexpr int64_t cQuickClickMs = 250; // a release this soon after its press arms tapping
constexpr int cDragDeadZone = 2;       // pixels
} // namespace

FloatValueLabel::FloatValueLabel(gui::UserInterface* ui, FloatPluginParameter* parameter,
                                 FloatPluginParameterTransform* transform,
                                 GenericPluginInterface::InterfaceListener* listener)
    : gui::Label(ui), listener(listener), parameter(parameter), transform(transform) {
    stopwatch.reset(createIntervalTimer());
    tapCancelTimer.reset(ui->createTimer());
    tapCancelTimer->enabled = false;
    tapCancelTimer->interval = cTapCancelMs;
    tapCancelTimer->onTimer = makeHandler(this, &FloatValueLabel::tapCancelTimerTimer);
    tapDisplay.reset(ui->createBitmap());
    tapDisplay->loadFromResource("TapDisplay.png");
    setBounds(0, 0, tapDisplay->getWidth(), tapDisplay->getHeight());
    text->onChange = makeHandler(this, &FloatValueLabel::shownTextChange);
}

void FloatValueLabel::shownTextChange(void* sender) {
    if (!paintingWhole)
        gui::Label::textChange(sender);
}

FloatValueLabel::~FloatValueLabel() = default;

// The early return means that arming twice does not touch the timer again; the timer runs exactly
// while tapping is on.
void FloatValueLabel::setTapping(bool on) {
    if (on == tapping)
        return;
    tapping = on;
    tapCancelTimer->enabled = on;
    invalidate();
}

// Gives up waiting for the second press, so that a later press starts a drag again instead of
// setting a time.
void FloatValueLabel::tapCancelTimerTimer(void*) {
    setTapping(false);
}

void FloatValueLabel::propertyChange(const AbstractProperty* property) {
    gui::Label::propertyChange(property);
    if (property == &enabled)
        invalidate();
}

void FloatValueLabel::mouseDown(gui::MouseButton button, const gui::Point& p,
                                gui::ShiftState shift) {
    const int index = parameter->getIndex();
    listener->startControlChange(index);
    if (!tapping) {
        stopwatch->reset();
        dragging = true;
        lastDragY = p.y;
    } else {
        // The stopwatch still counts from the press that armed tapping, as only a press with
        // tapping off resets it. A gap of 500 ms is passed on as the display value 500.0, which
        // the transform turns into the parameter's own units.
        const auto elapsed = static_cast<int32_t>(stopwatch->getElapsed());
        float value = transform->invertDisplayValue(static_cast<float>(elapsed));
        // The negated comparison is also true for NaN, which a plain "less than" test would let
        // through to the listener.
        if (!(value >= parameter->getMin())) // a transform without an answer gives the minimum
            value = parameter->getMin();
        else if (value > parameter->getMax())
            value = parameter->getMax();
        listener->controlChange(index, value);
    }
    gui::Label::mouseDown(button, p, shift);
}

void FloatValueLabel::mouseMove(const gui::Point& p, gui::ShiftState shift) {
    if (dragging) {
        const int dy = lastDragY - p.y;
        // Moves of one or two pixels leave lastDragY alone, so a slow drag adds up until it passes
        // the dead zone.
        if (std::abs(dy) > cDragDeadZone) {
            const float step = (shift & gui::cShiftKey) ? fineDragStep : dragStep;
            // The halving is an integer division: 5 pixels upward give 2 steps, which add 2.0 at a
            // dragStep of 1.0.
            const float display = transform->getDisplayValue() + step * float(dy / 2);
            listener->controlChange(parameter->getIndex(), transform->invertDisplayValue(display));
            lastDragY = p.y;
        }
    }
    gui::Label::mouseMove(p, shift);
}

void FloatValueLabel::mouseUp(gui::MouseButton button, const gui::Point& p, gui::ShiftState shift) {
    dragging = false;
    listener->endControlChange(parameter->getIndex());
    // The release after a tapped press finds tapping on and disarms it; otherwise that release
    // could arm the next tap.
    if (tapping)
        setTapping(false);
    else if (stopwatch->getElapsed() <= cQuickClickMs)
        setTapping(true);
    gui::Label::mouseUp(button, p, shift);
}

void FloatValueLabel::paint(const gui::Canvas& canvas) {
    std::string shown;
    if (!enabled) {
        shown = "-";
    } else if (tapping) {
        canvas.drawBitmap(tapDisplay.get(), gui::Point(0, 0), 255);
        shown = "TAP";
    } else {
        shown = floatToStr(static_cast<double>(transform->getDisplayValue()), "%.1f");
    }
    if (text->text.get() != shown) {
        // A paint over the whole label at its fixed size draws the new text itself, so the
        // repaint the change asks for would draw the same again; a paint over a part of it
        // keeps that repaint for the rest.
        paintingWhole = !autoSize && canvas.clip.get().equals(getClientRect());
        text->text = shown;
        paintingWhole = false;
    }
    gui::Label::paint(canvas);
}
