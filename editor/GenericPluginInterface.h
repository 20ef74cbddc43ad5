#pragma once

#include "foundation/Property.h"
#include "gui/Button.h"
#include "gui/Geometry.h"
#include "gui/Knob.h"
#include "gui/Light.h"
#include "gui/Menu.h"
#include "gui/Switch.h"
#include "gui/UserInterface.h"
#include "plugin/GenericPlugin.h"
#include "plugin/presets/PresetListener.h"

#include <memory>
#include <string>
#include <vector>

class PresetManager;

namespace gui {
class Control;
class Dialog;
class Image;
class ImageLabel;
class Label;
class SelectButton;
class ToggleButton;
class ValueEditor;
} // namespace gui

// Events the editor posts to itself, beside the engine's.
constexpr int cEventOpenUrl = -1;
constexpr int cEventOpenHelp = -2;
constexpr int cEventDialogClosed = -3;

// The base of every plug-in editor: it binds value controls to parameters and hands every user
// edit to the host through an InterfaceListener, turns the engine's posted events into update
// calls, makes skinned controls and owns the menus and the one dialog that may be closing.
// Everything runs on the main thread except postEvent.
class GenericPluginInterface : public GenericPlugin::Listener,
                               public gui::UserInterface::Listener,
                               public PresetListener,
                               public PropertyOwner {
public:
    // The editor's only way to the host: edits in the parameter's own units, framed by the
    // start and end of the user's gesture.
    class InterfaceListener {
    public:
        virtual void controlChange(int index, float value) = 0;
        virtual void endControlChange(int) {}
        virtual void startControlChange(int) {}

    protected:
        virtual ~InterfaceListener() = default;
    };

    // A partner of a linked pair and its value when the linked adjustment began.
    struct ParameterLink {
        int32_t parameterIndex;
        float value;
    };

    enum StandardUrlId { cUrlWebSite = 0, cUrlSupport = 1 };

    // One learnt connection in the MIDI menu; a click removes it.
    class MidiMenuItem : public gui::MenuItem {
    public:
        MidiMenuItem(GenericPluginInterface* editor, int controller,
                     const std::string& parameterName);
        void click() override;

        int controller;
        GenericPluginInterface* editor;
    };

    Property<bool> midiLearnActive{this, false};

    // The user interface is owned from here on, even when the constructor throws.
    GenericPluginInterface(gui::UserInterface* ui, GenericPlugin* plugin,
                           InterfaceListener* listener, const std::string& backgroundName,
                           float contrast);
    GenericPluginInterface(const GenericPluginInterface&) = delete;
    GenericPluginInterface& operator=(const GenericPluginInterface&) = delete;

    void postEvent(int event, int argument) override;
    ~GenericPluginInterface() override;
    virtual std::string getStandardUrl(StandardUrlId id);
    virtual void reservedHook() {}
    virtual void changeFolderClick(void* sender);
    virtual void controlChange(void* sender);
    virtual gui::ImageLabel* getHintWindow() { return nullptr; }
    virtual gui::Label* getValueTooltip() { return nullptr; }
    virtual void initializeHelpMenu();
    virtual void initializeMidiMenu();
    virtual void initializePresetMenu();
    virtual void knobMouseEnter(void* sender);
    virtual void knobMouseLeave(void* sender);
    virtual void labelMouseClick(void* sender);
    void propertyChange(const AbstractProperty* property) override;
    void receiveEvent(int event, int argument) override;
    virtual void saveAsItemClick(void* sender);
    virtual void saveItemClick(void* sender);
    virtual void showAboutDialog() {}
    void showHint(const std::string& text) override;
    virtual void updateGeneralControls(int) {}
    virtual void updateParameterControl(int index);
    virtual void updatePresetControls() {}
    virtual void updateReceivedMidi() {}
    void presetClick(Preset* preset) override;

    void initialize();
    void setActiveContainer(gui::Control* container);

    gui::Control* createContainer(int x, int y, int w, int h);
    gui::Button* createButton(int x, int y, gui::Button::Style* style);
    gui::Button* createButton(int x, int y, int w, gui::Button::Style* style);
    gui::Button* createButton(int x, int y, const std::string& normal, const std::string& active,
                              const std::string& down, const std::string& off,
                              const std::string& on);
    gui::ToggleButton* createToggleButton(int x, int y, gui::Button::Style* style);
    gui::ToggleButton* createToggleButton(int x, int y, int w, gui::Button::Style* style);
    gui::ToggleButton* createToggleButton(int x, int y, const std::string& normal,
                                          const std::string& active, const std::string& down,
                                          const std::string& off, const std::string& on);
    gui::ToggleButton* createToggleButton(int x, int y, int w, const std::string& normal,
                                          const std::string& active, const std::string& down,
                                          const std::string& off, const std::string& on);
    gui::SelectButton* createSelectButton(int x, int y, gui::Button::Style* style);
    gui::SelectButton* createSelectButton(int x, int y, int w, gui::Button::Style* style);
    gui::SelectButton* createSelectButton(int x, int y, gui::Button::Style* style,
                                          const AbstractPluginParameter& parameter);
    gui::SelectButton* createSelectButton(int x, int y, int w, gui::Button::Style* style,
                                          const AbstractPluginParameter& parameter);
    gui::Knob* createKnob(int x, int y, gui::Knob::Style* style);
    gui::Switch* createSwitch(int x, int y, gui::Switch::Style* style);
    gui::Light* createLight(int x, int y, gui::Light::Style* style);
    gui::Label* createLabel(int x, int y);
    gui::Label* createLabel(int x, int y, int w, int h);
    gui::Image* createImage(int x, int y, const std::string& name);
    gui::ImageLabel* createImageLabel(int x, int y, const std::string& name);
    gui::PopupMenu* createPopupMenu(); // owned by the caller

    void setControl(const AbstractPluginParameter& parameter, gui::ValueEditor* control);
    gui::ValueEditor* getControl(const AbstractPluginParameter& parameter) const;
    void linkControls(gui::ValueEditor* a, gui::ValueEditor* b);
    void updateParameterControls();

    void startControlChange(void* sender);
    void linkedChange(void* sender);
    void endControlChange(void* sender);

    void closeDialog(gui::Dialog* dialog);
    void openUrl(const std::string& url);
    int getParameterIndexAtPos(gui::Point point);

    void showWelcomeHint();
    void hideWelcomeHint();
    void openPluginHelpFile();

    void loadPreset(Preset* preset);
    void loadNextPreset();
    void loadPreviousPreset();
    void viewProgramNumbersClick(void* sender);

    gui::UserInterface* getUserInterface() const { return userInterface.get(); }
    GenericPlugin* getPlugin() const { return plugin; }
    gui::PopupMenu* getPresetMenu() const { return presetMenu.get(); }
    gui::PopupMenu* getMidiMenu() const { return midiMenu.get(); }
    gui::PopupMenu* getHelpMenu() const { return helpMenu.get(); }
    gui::Control* getActiveContainer() const { return activeContainer; }

protected:
    // Puts the control into the active container at window coordinates.
    void place(gui::Control* control, int x, int y);

private:
    void presetMenuPopup(void* sender);
    void midiMenuPopup(void* sender);
    void helpMenuPopup(void* sender);
    void placeSized(gui::Control* control, int x, int y, int w);
    // The bound parameter index of a sender, or -1 when its edits are to be ignored.
    int editIndex(void* sender) const;
    void touchPartner(int partner);
    void helpTopicsItemClick(void* sender);
    void helpHintsItemClick(void* sender);
    void helpSiteItemClick(void* sender);
    void helpSupportItemClick(void* sender);
    void helpAboutItemClick(void* sender);
    void midiClearAllClick(void* sender);
    void midiRevertClick(void* sender);
    void midiSaveClick(void* sender);
    void midiFactoryClick(void* sender);
    PresetManager* presetManager() const;
    void loadNeighbour(int option);
    void saveToFile(const std::string& path);
    void showSaveFailure();
    void addParameterItems(gui::SelectButton* button, const AbstractPluginParameter& parameter);

    std::unique_ptr<gui::UserInterface> userInterface;
    GenericPlugin* plugin;
    InterfaceListener* listener;
    gui::Control* activeContainer = nullptr;
    gui::Point containerOrigin{0, 0};
    std::vector<gui::ValueEditor*> valueEditors;
    std::vector<std::vector<ParameterLink>> parameterLinks;
    gui::Dialog* closingDialog = nullptr;
    std::unique_ptr<gui::PopupMenu> helpMenu;
    std::unique_ptr<gui::PopupMenu> presetMenu;
    std::unique_ptr<gui::PopupMenu> midiMenu;
    float linkStartValue = 0.0f;
    std::string pendingUrl;
    // The partners touched in the gesture under way, each released exactly once at its end,
    // whenever the linked modifier came or went.
    std::vector<int> touchedPartners;
};
