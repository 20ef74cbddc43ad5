#pragma once

#include <memory>
#include <string>

#include "dsp/filters/GenericFilter.h"
#include "foundation/NotifyEvent.h"
#include "foundation/Property.h"
#include "gui/Color.h"
#include "gui/Component.h"
#include "gui/Control.h"

class FilterCurve;

namespace gui {
class Bitmap;
} // namespace gui

// The small graph of the two multimode filters: a schematic curve per filter with a dot at its
// peak and a middle dot between them. Dragging a dot moves that filter's cut-off and peak, the
// middle dot moves both; Option links the other filter, Command mirrors it about the midpoint;
// Command-click steps a filter's response and Shift-click its slope (on X11, Ctrl arrives as
// Command and Alt as Option). It knows no parameters: the owner keeps the properties in step and
// hears the edits through the six events.
class DuskvaleFilterController : public gui::Control {
public:
    // The six dot bitmaps; it belongs to the user interface.
    class Style : public gui::Component {
    public:
        gui::Bitmap* middleActive;
        gui::Bitmap* middle;
        gui::Bitmap* peak1Active;
        gui::Bitmap* peak1;
        gui::Bitmap* peak2Active;
        gui::Bitmap* peak2;

        explicit Style(gui::UserInterface* ui);
        ~Style() override;

        // Loader errors pass through.
        void loadFromResource(const std::string& middleName, const std::string& peak1Name,
                              const std::string& peak2Name, const std::string& middleActiveName,
                              const std::string& peak1ActiveName,
                              const std::string& peak2ActiveName);
    };

    enum AreaType : int { cAreaNone = 0, cAreaFilter1 = 1, cAreaFilter2 = 2, cAreaMiddle = 3 };

    Property<gui::Color> activeColor{this, gui::Color(128, 128, 128, 196)};
    Property<gui::Color> normalColor{this, gui::Color(128, 128, 128, 128)};
    Property<float> frequency1{this, 0.3f};
    Property<float> frequency2{this, 0.7f};
    Property<bool> filterEnabled1{this, true};
    Property<bool> filterEnabled2{this, true};
    Property<gui::Color> lineColor{this, gui::Color(255, 255, 255, 255)};
    Property<float> peak1{this, 0.5f};
    Property<float> peak2{this, 0.5f};
    Property<GenericFilter::Response> response1{this, GenericFilter::cLowPass};
    Property<GenericFilter::Response> response2{this, GenericFilter::cHighPass};
    Property<GenericFilter::Slope> slope1{this, GenericFilter::cSlope12dB};
    Property<GenericFilter::Slope> slope2{this, GenericFilter::cSlope12dB};

    // The sender of each is the display.
    NotifyEvent change1;
    NotifyEvent startChange1;
    NotifyEvent endChange1;
    NotifyEvent change2;
    NotifyEvent startChange2;
    NotifyEvent endChange2;

    // Without a style it makes one of its own on the user interface.
    DuskvaleFilterController(gui::UserInterface* ui, Style* style);
    ~DuskvaleFilterController() override;

    void loadFromResource(const std::string& middleName, const std::string& peak1Name,
                          const std::string& peak2Name, const std::string& middleActiveName,
                          const std::string& peak1ActiveName, const std::string& peak2ActiveName);

    void propertyChange(const AbstractProperty* property) override;
    void mouseDown(gui::MouseButton button, const gui::Point& p, gui::ShiftState shift) override;
    void mouseMove(const gui::Point& p, gui::ShiftState shift) override;
    void mouseUp(gui::MouseButton button, const gui::Point& p, gui::ShiftState shift) override;
    void paint(const gui::Canvas& canvas) override;

    AreaType selectArea(const gui::Point& p) const;
    static gui::Rect calculateHitArea(const gui::Point& centre, gui::Bitmap* bitmap);
    float positionToCutOff(const gui::Point& p) const;
    float positionToPeak(const gui::Point& p) const;
    void setMirroring(bool on);
    void setLinked(bool on);
    void setActive(AreaType area);
    void updateFilterColors();
    gui::Color getFilterColor(bool active) const { return active ? activeColor : normalColor; }

    static GenericFilter::Response nextResponse(GenericFilter::Response response);
    static GenericFilter::Slope nextSlope(GenericFilter::Slope slope);

    Style* getStyle() const { return style; }
    FilterCurve* getCurve1() const { return curve1.get(); }
    FilterCurve* getCurve2() const { return curve2.get(); }
    AreaType getActiveArea() const { return activeArea; }
    AreaType getPressedArea() const { return pressedArea; }
    gui::Color getFilterColor1() const { return filterColor1; }
    gui::Color getFilterColor2() const { return filterColor2; }
    const gui::Rect& getHitRect1() const { return hitRect1; }
    const gui::Rect& getHitRect2() const { return hitRect2; }
    const gui::Rect& getMiddleHitRect() const { return middleHitRect; }
    bool isLinked() const { return linked; }
    bool isMirroring() const { return mirroring; }

private:
    void makeCurves();
    void copyToCurve(const AbstractProperty* property);
    void fireStart(AreaType area);
    void fireEnd(AreaType area);
    void stepValue(AreaType area, bool response);
    void drag(const gui::Point& p);
    void setFilter1(const gui::Point& p);
    void setFilter2(const gui::Point& p);
    gui::Point dotCentre1() const;
    gui::Point dotCentre2() const;
    void drawDot(const gui::Canvas& canvas, AreaType area, const gui::Point& centre);

    AreaType activeArea = cAreaNone;
    AreaType pressedArea = cAreaNone;
    gui::Color filterColor1;
    gui::Color filterColor2;
    float horizontalScale = 0;
    float verticalScale = 0;
    std::unique_ptr<FilterCurve> curve1;
    std::unique_ptr<FilterCurve> curve2;
    gui::Rect hitRect1;
    gui::Rect hitRect2;
    gui::Rect middleHitRect;
    bool linked = false;
    gui::Point linkOffset;
    bool mirroring = false;
    gui::Point mirrorCentre;
    gui::Point grabOffset;
    gui::Point lastDragPoint; // the pointer last seen by the drag
    Style* style;
};
