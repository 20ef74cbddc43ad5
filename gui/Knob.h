#pragma once

#include <string>

#include "foundation/Property.h"
#include "gui/Component.h"
#include "gui/Control.h"
#include "gui/ValueEditor.h"

class IntervalTimer;

namespace gui {

class Bitmap;

// A rotary value control drawn from skin bitmaps, its pointer overlay rotated in software. A
// vertical drag edits it (fine and speed-dependent), or turning the ring around its centre when
// the press lands on the grab zone around the pointer.
//
// Angles are in turns: 0 points up and angles grow clockwise.
class Knob : public Control, public ValueEditor {
public:
    // A skin shared by many knobs; it belongs to the user interface.
    class Style : public Component {
    public:
        Property<float> rotateSpan{nullptr, 30.0f}; // half-width of the grab zone, degrees
        Property<int> outerRadius{nullptr, 0};      // 0: derived from the normal back
        Property<int> innerRadius{nullptr, 2};

        Bitmap* activeBack;
        Bitmap* activeOverlay;
        Bitmap* downOverlay;
        Bitmap* normalBack;    // may stay empty: the knob is then a ring that reacts on its arc
        Bitmap* normalOverlay; // its size is the knob's size
        Bitmap* rotateOverlay;

        explicit Style(UserInterface* userInterface);
        ~Style() override;

        // The backs load only when named; loader errors pass through.
        void loadFromResource(const std::string& normalBack, const std::string& normalOverlay,
                              const std::string& activeBack, const std::string& activeOverlay,
                              const std::string& rotateOverlay, const std::string& downOverlay);
    };

    enum DragMode { cNoDrag = 0, cVerticalDrag = 1, cRingDrag = 2 };

    Property<bool> velocitySensitive{this, true};
    Property<bool> active{this, false}; // the active look, wherever the pointer is
    Property<int> sweep{this, 300};     // degrees from minimum to maximum, 1..360
    Property<int> offset{this, 0};      // degrees the whole arc is turned, -359..359
    Property<float> fineFactor{this, 0.1f};

    // The style must not be null.
    Knob(UserInterface* userInterface, Style* style);
    ~Knob() override;

    void propertyChange(const AbstractProperty* property) override;
    int getOpacityAt(const Point& p) override;
    void mouseDown(MouseButton button, const Point& p, ShiftState shift) override;
    void mouseEnter() override;
    void mouseLeave() override;
    void mouseMove(const Point& p, ShiftState shift) override;
    void mouseUp(MouseButton button, const Point& p, ShiftState shift) override;
    void paint(const Canvas& canvas) override;
    void setHint(const std::string& hintText) override;

    float getAngle() const;      // of the position
    float getStartAngle() const; // of the minimum
    // The inverse of getAngle, rounded to the nearest position.
    void adjustPositionWithAngle(float a);
    bool isPointInRotateArea(const Point& p, float centreAngle, float spanDegrees) const;
    float getMouseAngle(const Point& p) const; // of a point about the centre
    static bool isEqualAngle(float a, float b, float epsilon);
    static float normalizeAngle(float v);
    void updateAngle();
    int getVisibleState() const;
    bool isOverlayInvalid() const;
    void updateRolloverState(const Point& p);

    float getCurrentAngle() const { return angle; }
    int getDragMode() const { return dragMode; }
    int getHoverState() const { return hoverState; }
    Style* getStyle() const { return style; }
    Bitmap* getCache() const { return cache; }

private:
    bool hasNormalBack() const;

    float angle = 0;
    float startAngle = 0;
    float startMouseAngle = 0;
    int lastY = 0;
    float residue = 0;
    int dragMode = cNoDrag;
    IntervalTimer* stopwatch = nullptr;
    Bitmap* cache;
    float cachedAngle = -10.0f; // the first paint renders
    bool cachedDragging = false;
    int cachedState = 0;
    int hoverState = 0; // 0 outside, 1 over the knob, 2 over the ring's grab zone
    Style* style;
};

} // namespace gui
