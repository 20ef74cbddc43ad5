/*
 * Shows two filters as curves and lets the user edit them by dragging three dots: one for each
 * filter and a middle one that moves both. The properties hold the values, propertyChange copies
 * them into the curves, and the curves give the dot positions back to paint. paint stores the
 * rectangles that later mouse events are tested against. A press picks the area and announces the
 * start of the change, moves write new values and report them, and the release announces the end.
 */
#include "editor/DuskvaleFilterController.h"

#include <algorithm>

#include "editor/FilterCurve.h"
#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/UserInterface.h"

namespace {

constexpr float cLevelFactor = 0.6f;
constexpr float cShelfFactor = 0.2f;
constexpr float cSlopeScale = 1.0f;
constexpr int cHitAlpha = 64; // a dot is hit only where its alpha exceeds this
constexpr float cCurveWidth = 2.0f;
constexpr float cJoinWidth = 1.0f;

// Integer division rounds towards zero: 61 gives 30 and -61 gives -30.
gui::Point half(const gui::Point& p) {
    return gui::Point(p.x / 2, p.y / 2);
}

// The rectangle is tested first, so a pixel is read only for a point inside it. The subtraction
// turns the point into bitmap coordinates. An alpha of 64 misses and 65 hits, so the clear corners
// of a dot let the pointer through to what lies beneath.
bool hitsOpaque(const gui::Rect& r, gui::Bitmap* bitmap, const gui::Point& p) {
    return r.contains(p) && bitmap->getPixel(p - r.getTopLeft()).a > cHitAlpha;
}

} // namespace

DuskvaleFilterController::Style::Style(gui::UserInterface* ui)
    : gui::Component(ui), middleActive(ui->createBitmap()), middle(ui->createBitmap()),
      peak1Active(ui->createBitmap()), peak1(ui->createBitmap()), peak2Active(ui->createBitmap()),
      peak2(ui->createBitmap()) {}

DuskvaleFilterController::Style::~Style() {
    delete middleActive;
    delete middle;
    delete peak1Active;
    delete peak1;
    delete peak2Active;
    delete peak2;
}

// The names come as three normal images, then three active ones, while the loads run in pairs;
// keep the argument order in mind when changing either.
void DuskvaleFilterController::Style::loadFromResource(const std::string& middleName,
                                                       const std::string& peak1Name,
                                                       const std::string& peak2Name,
                                                       const std::string& middleActiveName,
                                                       const std::string& peak1ActiveName,
                                                       const std::string& peak2ActiveName) {
    middle->loadFromResource(middleName);
    middleActive->loadFromResource(middleActiveName);
    peak1->loadFromResource(peak1Name);
    peak1Active->loadFromResource(peak1ActiveName);
    peak2->loadFromResource(peak2Name);
    peak2Active->loadFromResource(peak2ActiveName);
}

DuskvaleFilterController::DuskvaleFilterController(gui::UserInterface* ui, Style* style)
    : gui::Control(ui), style(style) {
    // The curves are made when the bounds change, so this gives the control its first pair, which
    // paint and the mouse methods rely on.
    setBounds(0, 0, 300, 200);
    if (!this->style)
        this->style = new Style(ui);
    updateFilterColors();
}

DuskvaleFilterController::~DuskvaleFilterController() = default;

// Loads into the style itself, so other controls given the same style get the new images too.
void DuskvaleFilterController::loadFromResource(const std::string& middleName,
                                                const std::string& peak1Name,
                                                const std::string& peak2Name,
                                                const std::string& middleActiveName,
                                                const std::string& peak1ActiveName,
                                                const std::string& peak2ActiveName) {
    style->loadFromResource(middleName, peak1Name, peak2Name, middleActiveName, peak1ActiveName,
                            peak2ActiveName);
}

// Cycles low pass, high pass, band pass and back to low pass; the default case also brings an
// unexpected value back into the cycle.
GenericFilter::Response DuskvaleFilterController::nextResponse(GenericFilter::Response response) {
    switch (response) {
    case GenericFilter::cLowPass:
        return GenericFilter::cHighPass;
    case GenericFilter::cHighPass:
        return GenericFilter::cBandPass;
    default:
        return GenericFilter::cLowPass;
    }
}

GenericFilter::Slope DuskvaleFilterController::nextSlope(GenericFilter::Slope slope) {
    switch (slope) {
    case GenericFilter::cSlope12dB:
        return GenericFilter::cSlope24dB;
    case GenericFilter::cSlope24dB:
        return GenericFilter::cSlope48dB;
    default:
        return GenericFilter::cSlope12dB;
    }
}

// The size goes in through the curve's constructor, so a resize builds both curves anew and copies
// all eight values over.
void DuskvaleFilterController::makeCurves() {
    const int width = bounds.get().getWidth();
    const int height = bounds.get().getHeight();
    curve1 = std::make_unique<FilterCurve>(width, height, cLevelFactor, cShelfFactor, cSlopeScale);
    curve2 = std::make_unique<FilterCurve>(width, height, cLevelFactor, cShelfFactor, cSlopeScale);
    curve1->frequency = frequency1.get();
    curve1->peak = peak1.get();
    curve1->response = int(response1.get());
    curve1->slope = int(slope1.get());
    curve2->frequency = frequency2.get();
    curve2->peak = peak2.get();
    curve2->response = int(response2.get());
    curve2->slope = int(slope2.get());
    // A display too small for a curve maps every position to 0 rather than to infinity.
    horizontalScale = width > 0 ? float(1.0 / width) : 0.0f;
    // Both curves are built with the same arguments, so the level of the first serves for both.
    const int level = curve1->getLevel();
    verticalScale = level > 0 ? float(1.0 / level) : 0.0f;
}

// Before the curves exist a value simply stays in its property; makeCurves picks it up later. A
// property that belongs to neither curve is ignored.
void DuskvaleFilterController::copyToCurve(const AbstractProperty* property) {
    if (!curve1 || !curve2)
        return;
    if (property == &frequency1)
        curve1->frequency = frequency1.get();
    else if (property == &peak1)
        curve1->peak = peak1.get();
    else if (property == &response1)
        curve1->response = int(response1.get());
    else if (property == &slope1)
        curve1->slope = int(slope1.get());
    else if (property == &frequency2)
        curve2->frequency = frequency2.get();
    else if (property == &peak2)
        curve2->peak = peak2.get();
    else if (property == &response2)
        curve2->response = int(response2.get());
    else if (property == &slope2)
        curve2->slope = int(slope2.get());
}

void DuskvaleFilterController::propertyChange(const AbstractProperty* property) {
    if (property == &bounds)
        makeCurves();
    else if (property == &activeColor || property == &normalColor)
        updateFilterColors();
    else
        copyToCurve(property);
    gui::Control::propertyChange(property);
    invalidate();
}

// The middle dot counts for both filters, so pointing at it gives both curves the active colour.
void DuskvaleFilterController::updateFilterColors() {
    filterColor1 = getFilterColor(activeArea == cAreaFilter1 || activeArea == cAreaMiddle);
    filterColor2 = getFilterColor(activeArea == cAreaFilter2 || activeArea == cAreaMiddle);
}

// Returning early on an unchanged area avoids a repaint for each pointer move.
void DuskvaleFilterController::setActive(AreaType area) {
    if (area == activeArea)
        return;
    activeArea = area;
    updateFilterColors();
    invalidate();
}

gui::Point DuskvaleFilterController::dotCentre1() const {
    return curve1->getPeakPosition();
}

gui::Point DuskvaleFilterController::dotCentre2() const {
    return curve2->getPeakPosition();
}

// Centres the bitmap on the point. With a 21 pixel wide bitmap and a centre at x 100, the
// rectangle starts at 90.
gui::Rect DuskvaleFilterController::calculateHitArea(const gui::Point& centre,
                                                     gui::Bitmap* bitmap) {
    const int w = bitmap->getWidth();
    const int h = bitmap->getHeight();
    return gui::Rect(centre - gui::Point(w / 2, h / 2), w, h);
}

// Tests the dots in the reverse of the order paint draws them, so where dots overlap the topmost
// one is taken. The rectangles are those of the last paint.
DuskvaleFilterController::AreaType DuskvaleFilterController::selectArea(const gui::Point& p) const {
    if (hitsOpaque(hitRect1, style->peak1, p))
        return cAreaFilter1;
    if (hitsOpaque(hitRect2, style->peak2, p))
        return cAreaFilter2;
    if (hitsOpaque(middleHitRect, style->middle, p))
        return cAreaMiddle;
    return cAreaNone;
}

// Clamps before scaling, so the result stays within 0 to 1. On a display 300 wide, x 75 gives
// 0.25, -20 gives 0 and 400 gives 1.
float DuskvaleFilterController::positionToCutOff(const gui::Point& p) const {
    const int x = std::clamp(p.x, 0, bounds.get().getWidth());
    return float(x) * horizontalScale;
}

// Screen y grows downwards, so the distance is measured up from the curve's level. With a level of
// 120, y 30 gives 90 / 120 = 0.75; a point below the level gives 0 and one above the top edge
// gives 1.
float DuskvaleFilterController::positionToPeak(const gui::Point& p) const {
    const int level = curve1->getLevel();
    return float(std::clamp(level - p.y, 0, level)) * verticalScale;
}

// The centre is taken once, as mirroring goes on, and then stays fixed. Taking it anew at each
// move would let rounding and clamping shift it.
void DuskvaleFilterController::setMirroring(bool on) {
    if (on && !mirroring)
        mirrorCentre = half(dotCentre1() + dotCentre2());
    mirroring = on;
}

// Stores half the way from dot 1 to dot 2, also taken once as linking goes on. Dots at x 100 and
// 160 give 30.
void DuskvaleFilterController::setLinked(bool on) {
    if (on && !linked)
        linkOffset = half(dotCentre2() - dotCentre1());
    linked = on;
}

// The middle dot changes both filters, so it announces both. fireEnd makes the same choice, which
// keeps starts and ends paired for one area.
void DuskvaleFilterController::fireStart(AreaType area) {
    if (area == cAreaFilter1 || area == cAreaMiddle)
        startChange1(this);
    if (area == cAreaFilter2 || area == cAreaMiddle)
        startChange2(this);
}

void DuskvaleFilterController::fireEnd(AreaType area) {
    if (area == cAreaFilter1 || area == cAreaMiddle)
        endChange1(this);
    if (area == cAreaFilter2 || area == cAreaMiddle)
        endChange2(this);
}

// The middle dot has no step of its own: a modified click on it announces a start and an end with
// no change between.
void DuskvaleFilterController::stepValue(AreaType area, bool stepResponse) {
    if (area == cAreaFilter1) {
        if (stepResponse)
            response1 = nextResponse(response1);
        else
            slope1 = nextSlope(slope1);
        change1(this);
    } else if (area == cAreaFilter2) {
        if (stepResponse)
            response2 = nextResponse(response2);
        else
            slope2 = nextSlope(slope2);
        change2(this);
    }
}

void DuskvaleFilterController::mouseDown(gui::MouseButton button, const gui::Point& p,
                                         gui::ShiftState shift) {
    gui::Control::mouseDown(button, p, shift);
    pressedArea = selectArea(p);
    fireStart(pressedArea);
    const bool command = (shift & gui::cCommandKey) != 0;
    const bool option = (shift & gui::cOptionKey) != 0;
    // A modified click is a complete edit: start, step, end. Command without option steps the
    // response, even with shift held; otherwise shift steps the slope. Clearing the pressed area
    // makes later moves plain pointing and leaves the release nothing to end.
    if ((command && !option) || (shift & gui::cShiftKey) != 0) {
        stepValue(pressedArea, command && !option);
        fireEnd(pressedArea);
        pressedArea = cAreaNone;
        return;
    }
    lastDragPoint = p;
    const gui::Point c1 = dotCentre1();
    const gui::Point c2 = dotCentre2();
    switch (pressedArea) {
    case cAreaFilter1:
        filterColor1 = activeColor;
        // Remembers where within the dot it was grabbed, so the dot does not jump to the pointer.
        // Centre (100, 80) pressed at (103, 78) gives (3, -2); moving to (110, 90) then puts the
        // centre at (107, 92).
        grabOffset = p - c1;
        break;
    case cAreaFilter2:
        filterColor2 = activeColor;
        grabOffset = p - c2;
        break;
    case cAreaMiddle:
        filterColor1 = activeColor;
        filterColor2 = activeColor;
        grabOffset = p - half(c1 + c2);
        // A middle drag uses the link offset without the option key, so it has to be set here.
        linkOffset = half(c2 - c1);
        break;
    default:
        return;
    }
    invalidate(); // the grabbed dot shows its active look
}

void DuskvaleFilterController::setFilter1(const gui::Point& p) {
    frequency1 = positionToCutOff(p);
    peak1 = positionToPeak(p);
}

void DuskvaleFilterController::setFilter2(const gui::Point& p) {
    frequency2 = positionToCutOff(p);
    peak2 = positionToPeak(p);
}

// Moves the dots for one pointer position. A middle drag comes first, then linking, then
// mirroring; without these the grabbed filter moves alone.
void DuskvaleFilterController::drag(const gui::Point& p) {
    const gui::Point q = p - grabOffset;
    gui::Point r1 = q;
    gui::Point r2 = q;
    if (pressedArea == cAreaMiddle) {
        r1 = q - linkOffset;
        r2 = q + linkOffset;
    } else if (linked) {
        // The stored offset is half the distance. Dots at 100 and 160 with dot 1 dragged to 110
        // give 110 + 2 × 30 = 170 for dot 2.
        const gui::Point twice = linkOffset + linkOffset;
        if (pressedArea == cAreaFilter1)
            r2 = q + twice;
        else
            r1 = q - twice;
    } else if (mirroring) {
        // Reflects the point through the centre: with the centre at x 150, dragging to 120 sends
        // the other dot to 180. The grabbed filter is set and reported last.
        const gui::Point mirrored = mirrorCentre + mirrorCentre - q;
        if (pressedArea == cAreaFilter1) {
            setFilter2(mirrored);
            change2(this);
            setFilter1(q);
            change1(this);
        } else {
            setFilter1(mirrored);
            change1(this);
            setFilter2(q);
            change2(this);
        }
        return;
    } else {
        if (pressedArea == cAreaFilter1) {
            setFilter1(q);
            change1(this);
        } else {
            setFilter2(q);
            change2(this);
        }
        return;
    }
    // All four values are written before either change is reported, so a handler sees both filters
    // in their new places. Each point is clamped on its own: at an edge the dots may draw closer,
    // but the kept offset restores their distance on the way back.
    frequency1 = positionToCutOff(r1);
    frequency2 = positionToCutOff(r2);
    peak1 = positionToPeak(r1);
    peak2 = positionToPeak(r2);
    change1(this);
    change2(this);
}

// The window system reports the pointer again before every release; a report without motion
// is no move of the drag, so a click leaves the values as they were.
void DuskvaleFilterController::mouseMove(const gui::Point& p, gui::ShiftState shift) {
    gui::Control::mouseMove(p, shift);
    // With no dot held, a move only updates which area is highlighted.
    if (pressedArea == cAreaNone) {
        setActive(selectArea(p));
        return;
    }
    if (p == lastDragPoint)
        return;
    lastDragPoint = p;
    const bool command = (shift & gui::cCommandKey) != 0;
    // The keys are read at each move, so the mode can change in mid-drag. Command wins over
    // option, so mirroring and linking are not on together.
    setMirroring(command);
    setLinked((shift & gui::cOptionKey) != 0 && !command);
    drag(p);
}

void DuskvaleFilterController::mouseUp(gui::MouseButton button, const gui::Point& p,
                                       gui::ShiftState shift) {
    // Kept because the pressed area is cleared before the repaint is decided. After a modified
    // click it is already none, so no second end is reported.
    const AreaType area = pressedArea;
    fireEnd(area);
    gui::Control::mouseUp(button, p, shift);
    pressedArea = cAreaNone;
    if (area != cAreaNone)
        invalidate(); // the released dot may lose its active look
}

void DuskvaleFilterController::drawDot(const gui::Canvas& canvas, AreaType area,
                                       const gui::Point& centre) {
    // A held dot keeps its active look even when the pointer has left it, as it can when the
    // values are clamped at an edge.
    const bool active = pressedArea == area || activeArea == area;
    gui::Bitmap* bitmap = nullptr;
    gui::Rect* hit = nullptr;
    switch (area) {
    case cAreaFilter1:
        bitmap = active ? style->peak1Active : style->peak1;
        hit = &hitRect1;
        break;
    case cAreaFilter2:
        bitmap = active ? style->peak2Active : style->peak2;
        hit = &hitRect2;
        break;
    default:
        bitmap = active ? style->middleActive : style->middle;
        hit = &middleHitRect;
        break;
    }
    *hit = calculateHitArea(centre, bitmap);
    canvas.drawBitmap(bitmap, hit->getTopLeft(), 255);
}

// Draws the curves, then the line joining the dots, then the dots, with filter 1 on top. A change
// of the dot order needs the same change, reversed, in selectArea.
void DuskvaleFilterController::paint(const gui::Canvas& canvas) {
    const gui::Color clear(0, 0, 0, 0);
    curve1->draw(canvas, cCurveWidth, filterEnabled1, lineColor, filterColor1, clear);
    curve2->draw(canvas, cCurveWidth, filterEnabled2, lineColor, filterColor2, clear);
    const gui::Point c1 = dotCentre1();
    const gui::Point c2 = dotCentre2();
    canvas.drawLine(c1, c2, lineColor, cJoinWidth);
    const gui::Point middle(static_cast<int>(float(c1.x + c2.x) * 0.5f),
                            static_cast<int>(float(c1.y + c2.y) * 0.5f));
    drawDot(canvas, cAreaMiddle, middle);
    drawDot(canvas, cAreaFilter2, c2);
    drawDot(canvas, cAreaFilter1, c1);
}
