#pragma once

#include "foundation/Property.h"
#include "gui/Button.h"
#include "gui/Component.h"
#include "gui/Control.h"
#include "gui/Geometry.h"

#include <string>

class GenericPluginInterface;

namespace gui {
class Image;
class Label;
} // namespace gui

// A full-window control over the editor that shows one background bitmap centred in the window
// and places its labels and buttons relative to that bitmap. It catches every press while shown.
class GenericDialog : public gui::Dialog {
public:
    // The look of the dialogs: a component of the user interface that outlives them all.
    class Style : public gui::Component {
    public:
        explicit Style(gui::UserInterface* userInterface) : gui::Component(userInterface) {}

        Property<std::string> backgroundName;
        Property<gui::Button::Style*> buttonStyle{nullptr, nullptr};
        Property<gui::Point> offset{nullptr, gui::Point(0, 0)}; // from the background's corner
    };

    // The background that cannot be loaded throws.
    GenericDialog(GenericPluginInterface* editor, Style* style);
    ~GenericDialog() override;

    // At (x, y) from the background's corner plus the style's offset. Labels let presses
    // through to the background.
    gui::Label* createLabel(int x, int y, const std::string& text);
    gui::Button* createButton(int x, int y, const std::string& caption);

    gui::Image* getBackgroundImage() const { return backgroundImage; }

protected:
    gui::Image* backgroundImage;
    GenericPluginInterface* editor;
    Style* style;

private:
    gui::Point place(int x, int y) const;
};

// The product's name, version, copyright and build date; a click anywhere on it closes it.
class AboutDialog : public GenericDialog {
public:
    AboutDialog(GenericPluginInterface* editor, Style* style);
    ~AboutDialog() override;

    void backgroundClick(void* sender);
};
