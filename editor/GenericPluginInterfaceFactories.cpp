// The factories that make skinned controls inside the active container, at window coordinates.

#include "editor/GenericPluginInterface.h"
#include "gui/Bitmap.h"
#include "gui/Image.h"
#include "gui/ImageLabel.h"
#include "gui/Label.h"
#include "gui/SelectButton.h"
#include "gui/ToggleButton.h"

// Builds the editor's skinned controls and hands each back as a raw pointer, already parented and
// positioned. Most factories construct the control on the user interface, give it a style or
// bitmaps, then finish with place, which leaves the size alone, or placeSized, which forces a
// width. Both read activeContainer and containerOrigin at the moment of the call, so these must
// describe the intended container before a factory runs. The makeButton templates hold the setup
// shared by the three button kinds. Containers and popup menus do not use that container state.
void GenericPluginInterface::place(gui::Control* control, int x, int y) {
    control->parent = activeContainer;
    control->setPosition(gui::Point(x + containerOrigin.x, y + containerOrigin.y));
}

// Keeps the height the control has at this moment and replaces only the width: a control 24 high
// placed with w = 80 becomes 80 by 24. Whatever decides the height, such as loading bitmaps,
// therefore has to come before this call.
void GenericPluginInterface::placeSized(gui::Control* control, int x, int y, int w) {
    control->parent = activeContainer;
    control->setBounds(x + containerOrigin.x, y + containerOrigin.y, w,
                       control->bounds.get().getHeight());
}

// Goes straight onto the window with x and y unshifted. It does not become the active container by
// being created, so controls made next still go to the previous one until activeContainer and
// containerOrigin are changed.
gui::Control* GenericPluginInterface::createContainer(int x, int y, int w, int h) {
    auto* container = new gui::Control(userInterface.get());
    container->parent = userInterface->getWindow();
    container->setBounds(x, y, w, h);
    return container;
}

namespace {

// A button of that kind, hit only where its skin is more than half opaque.
template <class B> B* makeButton(gui::UserInterface* ui, gui::Button::Style* style) {
    // B needs a constructor taking the user interface and a style pointer.
    auto* button = new B(ui, style);
    button->mouseOpacityThreshold = 128;
    return button;
}

// The same with its own skin loaded from the five named bitmaps.
template <class B>
B* makeButton(gui::UserInterface* ui, const std::string& normal, const std::string& active,
              const std::string& down, const std::string& off, const std::string& on) {
    // The null style is deliberate: this button takes its look from the bitmaps loaded next.
    B* button = makeButton<B>(ui, nullptr);
    // All five names are strings, so swapped arguments would still compile. Every factory that
    // forwards them must keep the order normal, active, down, off, on.
    button->loadFromResource(normal, active, down, off, on);
    return button;
}

} // namespace

gui::Button* GenericPluginInterface::createButton(int x, int y, gui::Button::Style* style) {
    auto* button = makeButton<gui::Button>(userInterface.get(), style);
    place(button, x, y);
    return button;
}

gui::Button* GenericPluginInterface::createButton(int x, int y, int w, gui::Button::Style* style) {
    auto* button = makeButton<gui::Button>(userInterface.get(), style);
    placeSized(button, x, y, w);
    return button;
}

// The bitmaps are loaded inside makeButton, so the button already has its skin when place
// positions it.
gui::Button* GenericPluginInterface::createButton(int x, int y, const std::string& normal,
                                                  const std::string& active,
                                                  const std::string& down, const std::string& off,
                                                  const std::string& on) {
    auto* button = makeButton<gui::Button>(userInterface.get(), normal, active, down, off, on);
    place(button, x, y);
    return button;
}

gui::ToggleButton* GenericPluginInterface::createToggleButton(int x, int y,
                                                              gui::Button::Style* style) {
    auto* button = makeButton<gui::ToggleButton>(userInterface.get(), style);
    place(button, x, y);
    return button;
}

gui::ToggleButton* GenericPluginInterface::createToggleButton(int x, int y, int w,
                                                              gui::Button::Style* style) {
    auto* button = makeButton<gui::ToggleButton>(userInterface.get(), style);
    placeSized(button, x, y, w);
    return button;
}

gui::ToggleButton*
GenericPluginInterface::createToggleButton(int x, int y, const std::string& normal,
                                           const std::string& active, const std::string& down,
                                           const std::string& off, const std::string& on) {
    auto* button =
        makeButton<gui::ToggleButton>(userInterface.get(), normal, active, down, off, on);
    place(button, x, y);
    return button;
}

// Loading comes before placeSized, so the height that is kept is the one the button has with its
// bitmaps.
gui::ToggleButton*
GenericPluginInterface::createToggleButton(int x, int y, int w, const std::string& normal,
                                           const std::string& active, const std::string& down,
                                           const std::string& off, const std::string& on) {
    auto* button =
        makeButton<gui::ToggleButton>(userInterface.get(), normal, active, down, off, on);
    placeSized(button, x, y, w);
    return button;
}

gui::SelectButton* GenericPluginInterface::createSelectButton(int x, int y,
                                                              gui::Button::Style* style) {
    auto* button = makeButton<gui::SelectButton>(userInterface.get(), style);
    place(button, x, y);
    return button;
}

// Builds on the unsized overload, so parent and position are set twice and the second call adds
// the width. The offset does not accumulate, because both calls start from the raw x and y: with x
// = 120 and an origin of -100, both give 20.
gui::SelectButton* GenericPluginInterface::createSelectButton(int x, int y, int w,
                                                              gui::Button::Style* style) {
    gui::SelectButton* button = createSelectButton(x, y, style);
    placeSized(button, x, y, w);
    return button;
}

// Adds one item per whole value, both ends included, so item k stands for the minimum plus k: a
// range of 1 to 4 gives four items, and item 0 is value 1. The limits are cut toward zero, and a
// maximum below the minimum adds nothing. Items are appended, so a second call on the same button
// would list them twice.
void GenericPluginInterface::addParameterItems(gui::SelectButton* button,
                                               const AbstractPluginParameter& parameter) {
    for (int i = int(parameter.getMin()); i <= int(parameter.getMax()); ++i)
        button->addItem(parameter.convertValueToString(float(i)));
}

gui::SelectButton*
GenericPluginInterface::createSelectButton(int x, int y, gui::Button::Style* style,
                                           const AbstractPluginParameter& parameter) {
    gui::SelectButton* button = createSelectButton(x, y, style);
    addParameterItems(button, parameter);
    return button;
}

gui::SelectButton*
GenericPluginInterface::createSelectButton(int x, int y, int w, gui::Button::Style* style,
                                           const AbstractPluginParameter& parameter) {
    gui::SelectButton* button = createSelectButton(x, y, w, style);
    addParameterItems(button, parameter);
    return button;
}

// Hover events go to this object's knobMouseEnter and knobMouseLeave, so it has to exist as long
// as the knob can raise them.
gui::Knob* GenericPluginInterface::createKnob(int x, int y, gui::Knob::Style* style) {
    auto* knob = new gui::Knob(userInterface.get(), style);
    place(knob, x, y);
    knob->onMouseEnter = makeHandler(this, &GenericPluginInterface::knobMouseEnter);
    knob->onMouseLeave = makeHandler(this, &GenericPluginInterface::knobMouseLeave);
    return knob;
}

gui::Switch* GenericPluginInterface::createSwitch(int x, int y, gui::Switch::Style* style) {
    auto* control = new gui::Switch(userInterface.get(), style);
    place(control, x, y);
    return control;
}

gui::Light* GenericPluginInterface::createLight(int x, int y, gui::Light::Style* style) {
    auto* light = new gui::Light(userInterface.get(), style);
    place(light, x, y);
    return light;
}

gui::Label* GenericPluginInterface::createLabel(int x, int y) {
    auto* label = new gui::Label(userInterface.get());
    place(label, x, y);
    return label;
}

gui::Label* GenericPluginInterface::createLabel(int x, int y, int w, int h) {
    auto* label = new gui::Label(userInterface.get());
    // Turned off before the bounds are set, so that the text does not decide the size instead of w
    // and h.
    label->autoSize = false;
    label->parent = activeContainer;
    // Neither place nor placeSized takes a height, so the container offset is applied here by hand
    // and must stay in step with theirs.
    label->setBounds(x + containerOrigin.x, y + containerOrigin.y, w, h);
    return label;
}

gui::Image* GenericPluginInterface::createImage(int x, int y, const std::string& name) {
    auto* image = new gui::Image(userInterface.get());
    image->bitmap->loadFromResource(name);
    place(image, x, y);
    return image;
}

gui::ImageLabel* GenericPluginInterface::createImageLabel(int x, int y, const std::string& name) {
    auto* label = new gui::ImageLabel(userInterface.get());
    label->bitmap->loadFromResource(name);
    place(label, x, y);
    return label;
}

// The menu gets no parent and no position here.
gui::PopupMenu* GenericPluginInterface::createPopupMenu() {
    return userInterface->createPopupMenu();
}
