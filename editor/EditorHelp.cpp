// The help menu, the hover hints, the welcome hint and the value tooltip under a knob.

#include "editor/GenericPluginInterface.h"
#include "gui/ImageLabel.h"
#include "gui/Label.h"
#include "gui/Menu.h"
#include "gui/Text.h"
#include "gui/ValueEditor.h"
#include "plugin/GenericPluginSettings.h"

namespace {

const char* const cHintFirstRun =
    "Welcome to Quellmark Duskvale! This help hint window gives you hints and tips when you move "
    "the mouse cursor over a control. It pops up after one second.\n\n"
    "If you want to learn more, open the user manual by clicking Help Topics in the Help menu.\n\n"
    "Tip: You can disable help hints by unchecking Show Interactive Help Hints in the Help menu.";

} // namespace

// Starts by clearing the menu, so it can be called again without doubling the items.
void GenericPluginInterface::initializeHelpMenu() {
    helpMenu->clear();
    helpMenu->add(new gui::MenuItem(
        "Help Topics", makeHandler(this, &GenericPluginInterface::helpTopicsItemClick)));
    auto* hints = new gui::MenuItem("Show Interactive Help Hints",
                                    makeHandler(this, &GenericPluginInterface::helpHintsItemClick));
    // The mark is a copy taken when the menu is built; helpHintsItemClick keeps it in step from
    // then on.
    hints->checkMark = GenericPlugin::sSettings->showInteractiveHelp.get();
    helpMenu->add(hints);
    helpMenu->addDivider();
    helpMenu->add(new gui::MenuItem("Quellmark Web Site",
                                    makeHandler(this, &GenericPluginInterface::helpSiteItemClick)));
    helpMenu->add(new gui::MenuItem(
        "Quellmark Support", makeHandler(this, &GenericPluginInterface::helpSupportItemClick)));
    helpMenu->addDivider();
    helpMenu->add(new gui::MenuItem(
        "About...", makeHandler(this, &GenericPluginInterface::helpAboutItemClick)));
}

void GenericPluginInterface::helpTopicsItemClick(void*) {
    openPluginHelpFile();
}

// Sends an event instead of opening the file here, which leaves the opening to whatever handles
// cEventOpenHelp.
void GenericPluginInterface::openPluginHelpFile() {
    postEvent(cEventOpenHelp, 0);
}

// The sender is cast unchecked, so this handler may be attached only to a menu item. A hint
// already on screen is not hidden here; showHint reads the setting the next time it runs.
void GenericPluginInterface::helpHintsItemClick(void* sender) {
    Property<bool>& setting = GenericPlugin::sSettings->showInteractiveHelp;
    setting = !setting.get();
    static_cast<gui::MenuItem*>(sender)->checkMark = setting.get();
}

void GenericPluginInterface::helpSiteItemClick(void*) {
    openUrl(getStandardUrl(cUrlWebSite));
}

void GenericPluginInterface::helpSupportItemClick(void*) {
    openUrl(getStandardUrl(cUrlSupport));
}

void GenericPluginInterface::helpAboutItemClick(void*) {
    showAboutDialog();
}

// An empty text hides the window, and so does the setting when it is off. The text is stored in
// either case.
void GenericPluginInterface::showHint(const std::string& text) {
    gui::ImageLabel* window = getHintWindow();
    if (!window)
        return;
    window->text->text = text;
    window->visible = !text.empty() && GenericPlugin::sSettings->showInteractiveHelp.get();
}

// Without a hint window this returns before the setting is cleared, so the welcome is still due
// the next time.
void GenericPluginInterface::showWelcomeHint() {
    gui::ImageLabel* window = getHintWindow();
    if (!window)
        return;
    // A control whose opacity is below this threshold lets the mouse through, so the lower value
    // makes it easier for the window to take a click while the welcome is up. hideWelcomeHint sets
    // it back to 255.
    window->mouseOpacityThreshold = 240;
    GenericPlugin::sSettings->showWelcomeHint = false;
    // The text is set while hints are still enabled. Disabling them afterwards is meant to keep it
    // in place while the mouse moves over other controls.
    userInterface->setCurrentHint(cHintFirstRun);
    userInterface->hintsEnabled = false;
}

void GenericPluginInterface::hideWelcomeHint() {
    gui::ImageLabel* window = getHintWindow();
    if (!window)
        return;
    // With the handler gone, a click on a later, ordinary hint does not end up here again.
    window->onClick = nullptr;
    window->mouseOpacityThreshold = 255;
    // Reverses the order of showWelcomeHint: hints are enabled first, then the welcome text is
    // cleared.
    userInterface->hintsEnabled = true;
    userInterface->setCurrentHint("");
}

void GenericPluginInterface::labelMouseClick(void*) {
    hideWelcomeHint();
}

// The knob's tag is the index of its parameter. A negative tag, a sender that is not a knob or a
// knob without a parent gets no tooltip. The value is read once on entering and is not followed
// here.
void GenericPluginInterface::knobMouseEnter(void* sender) {
    gui::Label* tooltip = getValueTooltip();
    auto* knob = dynamic_cast<gui::Knob*>(static_cast<gui::Control*>(sender));
    if (!tooltip || !knob || knob->tag.get() < 0 || !knob->parent.get())
        return;
    // As a child of the window the tooltip can be placed with the knob's global position.
    tooltip->parent = userInterface->getWindow();
    tooltip->visible = true;
    tooltip->text->text = plugin->getParameter(knob->tag.get())->getValueAsString();
    gui::Point knobPosition = knob->getGlobalPosition();
    int knobWidth = knob->bounds.get().getWidth();
    int tipWidth = tooltip->bounds.get().getWidth();
    // Centres the tooltip under the knob with a gap of 5. For a knob at x 100, 30 wide, and a
    // tooltip 50 wide, x is 100 + (30 - 50) / 2 = 90, and both are centred on 115.
    tooltip->setPosition(gui::Point(knobPosition.x + (knobWidth - tipWidth) / 2,
                                    knobPosition.y + knob->bounds.get().getHeight() + 5));
}

void GenericPluginInterface::knobMouseLeave(void*) {
    gui::Label* tooltip = getValueTooltip();
    if (tooltip && tooltip->visible.get())
        tooltip->visible = false;
}
