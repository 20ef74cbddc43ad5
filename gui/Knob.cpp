/*
 * Turns mouse input into positions and positions into a rotated overlay. Moves without a drag set
 * hoverState, which decides at the press whether a ring drag or a vertical drag begins; both end
 * in adjustPosition. Property changes recompute the angle, and a repaint is requested when it has
 * visibly left the cached overlay. The edit opened by startChange in mouseDown is closed by
 * endChange in mouseUp, on each path.
 */
#include "gui/Knob.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "foundation/System.h"
#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/ShiftStateMapping.h"
#include "gui/UserInterface.h"

namespace gui {

namespace {

constexpr float cTurnsPerDegree = 1.0f / 360.0f;
constexpr double cTwoPi = 6.283185307179586;
constexpr float cAngleEpsilon = 0.001f; // turns; smaller moves keep the cached overlay
constexpr int cPixelsPerRange = 200;    // a drag over the whole range
constexpr int cPixelsPerStep = 20;      // for ranges of 10 steps or fewer
constexpr int cVelocityMinimumRange = 20;
constexpr int64_t cVelocityMinimumMs = 20;
constexpr float cFullSpeed = 0.1f; // pixels per millisecond

float frac(float v) {
    return v >= 0 ? v - std::trunc(v) : v + 1 - std::trunc(v);
}

} // namespace

Knob::Style::Style(UserInterface* userInterface)
    : Component(userInterface), activeBack(userInterface->createBitmap()),
      activeOverlay(userInterface->createBitmap()), downOverlay(userInterface->createBitmap()),
      normalBack(userInterface->createBitmap()), normalOverlay(userInterface->createBitmap()),
      rotateOverlay(userInterface->createBitmap()) {}

Knob::Style::~Style() {
    delete activeBack;
    delete activeOverlay;
    delete downOverlay;
    delete normalBack;
    delete normalOverlay;
    delete rotateOverlay;
}

void Knob::Style::loadFromResource(const std::string& normalBackName,
                                   const std::string& normalOverlayName,
                                   const std::string& activeBackName,
                                   const std::string& activeOverlayName,
                                   const std::string& rotateOverlayName,
                                   const std::string& downOverlayName) {
    if (!normalBackName.empty())
        normalBack->loadFromResource(normalBackName);
    normalOverlay->loadFromResource(normalOverlayName);
    if (!activeBackName.empty())
        activeBack->loadFromResource(activeBackName);
    activeOverlay->loadFromResource(activeOverlayName);
    rotateOverlay->loadFromResource(rotateOverlayName);
    downOverlay->loadFromResource(downOverlayName);
    // Needs the normal back loaded above: a width of 64 gives 30. A radius that is already set
    // stays, including one derived by an earlier load.
    if (outerRadius == 0)
        outerRadius = normalBack->getWidth() / 2 - 2;
}

Knob::Knob(UserInterface* userInterface, Style* knobStyle)
    : Control(userInterface), ValueEditor(this), cache(userInterface->createBitmap()),
      style(knobStyle) {
    assert(style);
    // The size is taken once, here, so the style's bitmaps have to be loaded before the knob is
    // built.
    setBounds(0, 0, style->normalOverlay->getWidth(), style->normalOverlay->getHeight());
    updateAngle();
    stopwatch = createIntervalTimer();
}

Knob::~Knob() {
    delete stopwatch;
    delete cache;
}

void Knob::setHint(const std::string& hintText) {
    hint = hintText;
}

bool Knob::hasNormalBack() const {
    return style->normalBack->getWidth() >= 1 && style->normalBack->getHeight() >= 1;
}

float Knob::normalizeAngle(float v) {
    return frac(v);
}

bool Knob::isEqualAngle(float a, float b, float epsilon) {
    // The two extra tests cover the wrap at the top: 0.999 and 0.001 are 0.998 apart directly but
    // only 0.002 across zero.
    return std::fabs(a - b) < epsilon || std::fabs(a + 1 - b) < epsilon ||
           std::fabs(a - b - 1) < epsilon;
}

float Knob::getStartAngle() const {
    // Centres the arc on the top before the offset turns it. A sweep of 300 with offset 0 starts
    // at 1 - 0.4167 = 0.5833 turns, or 210 degrees.
    return frac(offset * cTurnsPerDegree + (2 - sweep * cTurnsPerDegree) * 0.5f);
}

float Knob::getAngle() const {
    // Widened before subtracting, since the span of two ints may not fit an int. An empty range
    // rests at the start angle.
    const double range = double(maximum) - double(minimum);
    const double share = range > 0 ? (double(position) - double(minimum)) / range : 0.0;
    return frac(getStartAngle() + float(sweep * cTurnsPerDegree * share));
}

void Knob::adjustPositionWithAngle(float a) {
    const float s = sweep * cTurnsPerDegree;
    // Turns past the minimum. The half turn puts zero at the middle of the gap, and half the gap
    // is then removed. With sweep 300 and range 0 to 100, angle 0 gives 0.5 - 0.0833 = 0.4167,
    // which is position 50. Angles in the gap fall outside the range and clamp to the nearer end.
    const float t = frac(a - offset * cTurnsPerDegree - 0.5f) - (1 - s) * 0.5f;
    const double lo = minimum;
    const double hi = std::max(lo, double(maximum));
    // Rounded half up also below zero, and clamped before it becomes an int.
    double x = std::floor(lo + (hi - lo) * double(t) / double(s) + 0.5);
    if (!(x >= lo))
        x = lo;
    else if (x > hi)
        x = hi;
    adjustPosition(int(x));
}

float Knob::getMouseAngle(const Point& p) const {
    const Point c = getClientCenter();
    const int dx = p.x - c.x;
    const int dy = p.y - c.y;
    // The centre has no direction, so it is given a fixed angle.
    if (dx == 0 && dy == 0)
        return 0;
    // With y downward atan2 already grows clockwise, but from the right; a quarter turn moves zero
    // to the top.
    return frac(float(std::atan2(double(dy), double(dx)) / cTwoPi) + 0.25f);
}

bool Knob::isPointInRotateArea(const Point& p, float centreAngle, float spanDegrees) const {
    const float a = getMouseAngle(p);
    const float d = spanDegrees * cTurnsPerDegree;
    if (!isEqualAngle(a, centreAngle, d))
        return false;
    const Point c = getClientCenter();
    // Squared distances are compared in 64 bits, which avoids both a root and int overflow.
    const int64_t dx = int64_t(p.x) - c.x;
    const int64_t dy = int64_t(p.y) - c.y;
    const int64_t r2 = dx * dx + dy * dy;
    const int64_t inner = style->innerRadius;
    const int64_t outer = style->outerRadius;
    return inner * inner <= r2 && r2 <= outer * outer;
}

void Knob::updateAngle() {
    // At least 1, because adjustPositionWithAngle divides by the sweep.
    if (sweep < 1)
        sweep = 1;
    else if (sweep > 360)
        sweep = 360;
    if (offset < -359)
        offset = -359;
    else if (offset > 359)
        offset = 359;
    angle = getAngle();
    // Compared with the painted angle rather than the previous one, so that small moves add up
    // until a repaint is due.
    if (isOverlayInvalid())
        invalidate();
}

int Knob::getVisibleState() const {
    if (hoverState != 0)
        return hoverState;
    return active ? 1 : 0;
}

bool Knob::isOverlayInvalid() const {
    return getVisibleState() != cachedState || (dragMode != cNoDrag) != cachedDragging ||
           !isEqualAngle(angle, cachedAngle, cAngleEpsilon);
}

void Knob::updateRolloverState(const Point& p) {
    const int newState = isPointInRotateArea(p, angle, style->rotateSpan) ? 2 : 1;
    if (newState == hoverState)
        return;
    hoverState = newState;
    invalidate();
}

int Knob::getOpacityAt(const Point& p) {
    if (hasNormalBack())
        return style->normalBack->getPixel(p).a;
    // Half the sweep plus the grab zone, so the pointer can still be caught at either end. A sweep
    // of 180 and a span of 30 accept 120 degrees on each side of the offset.
    const float arc = sweep * 0.5f + style->rotateSpan;
    return isPointInRotateArea(p, offset * cTurnsPerDegree, arc) ? 255 : 0;
}

void Knob::propertyChange(const AbstractProperty* property) {
    if (beginPropertyChange(property)) {
        if (property == &maximum || property == &minimum || property == &position ||
            property == &sweep || property == &offset)
            updateAngle();
        endPropertyChange();
    }
    if (property == &active)
        invalidate();
    Control::propertyChange(property);
}

void Knob::mouseDown(MouseButton, const Point& p, ShiftState shift) {
    stopwatch->reset();
    // Stays open after the early returns below as well; mouseUp closes it.
    startChange();
    const ShiftStatePurpose purpose = shiftStateMapping.getPurpose(shift);
    if (purpose & cResetPurpose) {
        adjustPosition(defaultPosition);
        return;
    }
    setLinked(purpose & cLinkedPurpose);
    if (hoverState != 2) {
        // A ring-only knob starts no drag here; mouseUp treats the press as a click on the arc.
        if (hasNormalBack()) {
            dragMode = cVerticalDrag;
            lastY = p.y;
            residue = 0;
        }
        return;
    }
    dragMode = cRingDrag;
    // Both angles are kept so that the ring turns relative to the press and does not jump to the
    // pointer.
    startMouseAngle = getMouseAngle(p);
    startAngle = getAngle();
    invalidate();
}

void Knob::mouseMove(const Point& p, ShiftState shift) {
    const ShiftStatePurpose purpose = shiftStateMapping.getPurpose(shift);
    if (dragMode != cNoDrag)
        setLinked(purpose & cLinkedPurpose);

    if (dragMode == cVerticalDrag) {
        float dy = float(lastY - p.y); // upward is positive
        lastY = p.y;
        const int64_t range = int64_t(maximum) - int64_t(minimum);
        if (purpose & cFinePurpose) {
            dy *= fineFactor;
        } else if (velocitySensitive && range > cVelocityMinimumRange) {
            const int64_t elapsed = stopwatch->getElapsed();
            stopwatch->reset();
            const float speed = std::fabs(dy) / float(std::max(elapsed, cVelocityMinimumMs));
            const float factor = speed > cFullSpeed ? 1.0f : 10.0f * speed;
            // Blends from fineFactor at rest to 1 at full speed. One pixel in 20 ms is 0.05 pixels
            // per ms, so factor is 0.5 and a fineFactor of 0.1 scales the move by 0.55.
            dy *= factor * (1 - fineFactor) + fineFactor;
        }
        // A range of 5 takes 100 pixels; from 10 steps on it is 200.
        const double pixels = double(std::min<int64_t>(range * cPixelsPerStep, cPixelsPerRange));
        const double steps = double(range) * dy / pixels + residue;
        const double whole = std::trunc(steps);
        // Carries the fraction to the next move, or slow drags would never add up to a step. Over
        // a range of 100, 3 pixels make 1.5 steps: one is applied and 0.5 kept.
        residue = float(steps - whole);
        // Clamped while still wide: a huge step must not overflow the int.
        const double target = std::clamp(double(position) + whole, double(minimum),
                                         std::max(double(minimum), double(maximum)));
        adjustPosition(int(target));
    } else if (dragMode == cRingDrag) {
        adjustPositionWithAngle(getMouseAngle(p) + startAngle - startMouseAngle);
    } else {
        updateRolloverState(p);
    }
}

void Knob::mouseUp(MouseButton, const Point& p, ShiftState) {
    if (dragMode != cNoDrag) {
        endChange();
        setLinked(false);
        dragMode = cNoDrag;
        invalidate();
        return;
    }
    // A click on a ring-only knob's arc jumps there; the jump stays inside the edit's frame.
    if (!hasNormalBack() && getOpacityAt(p) > 0)
        adjustPositionWithAngle(getMouseAngle(p));
    endChange();
}

void Knob::mouseEnter() {
    // Only a later move can raise this to 2, once the pointer is found in the grab zone.
    hoverState = 1;
    invalidate();
}

void Knob::mouseLeave() {
    hoverState = 0;
    invalidate();
}

void Knob::paint(const Canvas& canvas) {
    // The rotation is redone only when state, dragging or angle has left the cached values; other
    // paints reuse the bitmap.
    if (isOverlayInvalid()) {
        const int visibleState = getVisibleState();
        const bool dragging = dragMode != cNoDrag;
        Bitmap* source = visibleState == 0   ? style->normalOverlay
                         : visibleState == 1 ? style->activeOverlay
                         : dragging          ? style->downOverlay
                                             : style->rotateOverlay;
        cache->resize(style->normalOverlay->getWidth(), style->normalOverlay->getHeight());
        cache->copyRotated(source, float(angle * cTwoPi));
        cachedAngle = angle;
        cachedDragging = dragging;
        cachedState = visibleState;
    }
    Bitmap* back = hoverState == 0 && !active ? style->normalBack : style->activeBack;
    canvas.drawBitmap(back, Point(0, 0), 255);
    canvas.drawBitmap(cache, Point(0, 0), 255);
}

} // namespace gui
