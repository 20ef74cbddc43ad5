/*
 * Keeps a table of value controls indexed by parameter and carries changes both ways between them
 * and the plug-in. User edits arrive in the control handlers, are converted to natural units and
 * go to the listener, along with those of linked partners. Posted events come back through
 * receiveEvent, which refreshes the controls or finishes work that was put off, such as deleting a
 * closed dialog. Controls have to be bound with setControl before they are linked, since a link is
 * stored by the index in their tags.
 */
#include "editor/GenericPluginInterface.h"

#include "foundation/System.h"
#include "gui/Bitmap.h"
#include "gui/Control.h"
#include "gui/ImageLabel.h"
#include "gui/Label.h"
#include "gui/Menu.h"
#include "gui/Text.h"
#include "gui/ValueEditor.h"
#include "plugin/GenericPluginSettings.h"
#include "plugin/PresetContext.h"

#include <algorithm>

namespace {

const char* const cWebSiteUrl = "https://quellmark.example/";
const char* const cSupportUrl = "https://quellmark.example/support/";

} // namespace

GenericPluginInterface::GenericPluginInterface(gui::UserInterface* ui, GenericPlugin* plugin,
                                               InterfaceListener* listener,
                                               const std::string& backgroundName, float contrast)
    : userInterface(ui), plugin(plugin), listener(listener), activeContainer(ui->getWindow()) {
    userInterface->registerListener(this);
    try {
        // A static shared by all bitmaps, set before the background is loaded.
        gui::Bitmap::sContrast = contrast;
        gui::Bitmap* background = userInterface->createBitmap();
        userInterface->setBackgroundBitmap(background);
        background->loadFromResource(backgroundName);
    } catch (...) {
        // The user interface may not keep a listener that is going away.
        userInterface->unregisterListener(this);
        throw;
    }
    presetMenu.reset(userInterface->createPopupMenu());
    presetMenu->onPopup = makeHandler(this, &GenericPluginInterface::presetMenuPopup);
    midiMenu.reset(userInterface->createPopupMenu());
    midiMenu->onPopup = makeHandler(this, &GenericPluginInterface::midiMenuPopup);
    helpMenu.reset(userInterface->createPopupMenu());
    helpMenu->onPopup = makeHandler(this, &GenericPluginInterface::helpMenuPopup);
    // Both tables are sized once, with one slot per parameter, and their size is the bound for the
    // index checks below.
    size_t count = size_t(plugin->getNumParameters());
    valueEditors.assign(count, nullptr);
    parameterLinks.assign(count, {});
}

GenericPluginInterface::~GenericPluginInterface() {
    // The engine is detached before anything is torn down. The menus go before the user interface
    // that created them, and the interface goes last, after it has dropped this listener.
    plugin->setListener(nullptr);
    // A learn left armed would connect the next controller to a parameter nobody chose.
    if (midiLearnActive.get())
        plugin->learnMidi(-1);
    helpMenu.reset();
    midiMenu.reset();
    presetMenu.reset();
    userInterface->unregisterListener(this);
    userInterface.reset();
}

void GenericPluginInterface::postEvent(int event, int argument) {
    userInterface->postEvent(event, argument);
}

std::string GenericPluginInterface::getStandardUrl(StandardUrlId id) {
    switch (id) {
    case cUrlWebSite:
        return cWebSiteUrl;
    case cUrlSupport:
        return cSupportUrl;
    }
    return "";
}

// The engine posts from its audio thread: it reaches the editor only once the editor is whole
// (a derived editor's constructor has run), and before the controls read their values, so
// that no change in between is missed.
void GenericPluginInterface::initialize() {
    plugin->setListener(this);
    initializeHelpMenu();
    for (int i = 0; i < int(valueEditors.size()); ++i)
        updateParameterControl(i);
    if (gui::ImageLabel* hintWindow = getHintWindow())
        hintWindow->onClick = makeHandler(this, &GenericPluginInterface::labelMouseClick);
    if (GenericPlugin::sSettings->showWelcomeHint.get())
        showWelcomeHint();
}

void GenericPluginInterface::setActiveContainer(gui::Control* container) {
    gui::Control* window = userInterface->getWindow();
    if (!container || container == window) {
        activeContainer = window;
        containerOrigin = gui::Point(0, 0);
        return;
    }
    activeContainer = container;
    gui::Point position = container->getPosition();
    // Adding the negated position turns window coordinates into the container's own: with a
    // container at (100, 50), the window point (120, 80) becomes (20, 30). This holds for a
    // container placed directly in the window.
    containerOrigin = gui::Point(-position.x, -position.y);
}

// Ties a control to a parameter through its tag, which the handlers read back as the index. A null
// control just empties the slot.
void GenericPluginInterface::setControl(const AbstractPluginParameter& parameter,
                                        gui::ValueEditor* control) {
    int index = parameter.getIndex();
    if (control) {
        control->tag = index;
        if (!parameter.getHint().empty())
            control->setHint(parameter.getHint());
        // Indexed parameters use their own integer range. The others share a fixed range of 0 to
        // 65536 over the normalized value, so a normalized default of 0.25 becomes position 16384.
        if (parameter.getType() == AbstractPluginParameter::cTypeIndexed) {
            control->minimum = int(parameter.getMin());
            control->maximum = int(parameter.getMax());
            control->defaultPosition = int(parameter.getDefault());
        } else {
            control->minimum = 0;
            control->maximum = 65536;
            control->defaultPosition =
                int(parameter.convertNaturalToNormalized(parameter.getDefault()) * 65536.0f);
        }
        control->onChange = makeHandler(this, &GenericPluginInterface::controlChange);
        control->onLinkedChange = makeHandler(this, &GenericPluginInterface::linkedChange);
        control->onStartChange = makeHandler(this, &GenericPluginInterface::startControlChange);
        control->onEndChange = makeHandler(this, &GenericPluginInterface::endControlChange);
    }
    gui::ValueEditor*& slot = valueEditors.at(size_t(index));
    // The control that loses the slot gets the tag -1, which editIndex rejects, so its later edits
    // no longer reach the listener.
    if (slot && slot != control && slot->tag.get() != -1)
        slot->tag = -1;
    slot = control;
}

gui::ValueEditor*
GenericPluginInterface::getControl(const AbstractPluginParameter& parameter) const {
    return valueEditors.at(size_t(parameter.getIndex()));
}

// Stores the link in both directions, so that either control can lead. The stored values stay at 0
// until linkedChange records the real ones. A tag of -1 becomes a huge size_t here, and at()
// throws std::out_of_range.
void GenericPluginInterface::linkControls(gui::ValueEditor* a, gui::ValueEditor* b) {
    int ia = a->tag.get();
    int ib = b->tag.get();
    parameterLinks.at(size_t(ia)).push_back({ib, 0.0f});
    parameterLinks.at(size_t(ib)).push_back({ia, 0.0f});
}

void GenericPluginInterface::updateParameterControl(int index) {
    if (index < 0 || index >= int(valueEditors.size()))
        return;
    if (gui::ValueEditor* control = valueEditors[size_t(index)])
        control->setValue(plugin->getParameter(index)->getNormalizedValue());
}

void GenericPluginInterface::updateParameterControls() {
    for (int i = 0; i < int(valueEditors.size()); ++i)
        updateParameterControl(i);
}

int GenericPluginInterface::editIndex(void* sender) const {
    auto* control = static_cast<gui::ValueEditor*>(sender);
    if (!listener || !control)
        return -1;
    int index = control->tag.get();
    return index >= 0 && index < int(valueEditors.size()) ? index : -1;
}

// Sends the partner's start call at most once per gesture and remembers the partner, so that
// endControlChange can send the matching end call.
void GenericPluginInterface::touchPartner(int partner) {
    if (std::find(touchedPartners.begin(), touchedPartners.end(), partner) != touchedPartners.end())
        return;
    touchedPartners.push_back(partner);
    listener->startControlChange(partner);
}

void GenericPluginInterface::startControlChange(void* sender) {
    int index = editIndex(sender);
    if (index < 0)
        return;
    touchedPartners.clear();
    listener->startControlChange(index);
    // Partners are started here only if the control is already linked at the press; if linking
    // begins later in the gesture, controlChange starts them.
    if (static_cast<gui::ValueEditor*>(sender)->isLinked()) {
        for (const ParameterLink& link : parameterLinks[size_t(index)])
            touchPartner(link.parameterIndex);
    }
}

// Records where the control and its partners stand, as the reference for the moves that follow in
// controlChange. A partner without a control counts as 0.
void GenericPluginInterface::linkedChange(void* sender) {
    auto* control = static_cast<gui::ValueEditor*>(sender);
    int index = control->tag.get();
    if (index < 0 || index >= int(parameterLinks.size()))
        return;
    linkStartValue = control->getValue();
    for (ParameterLink& link : parameterLinks[size_t(index)]) {
        gui::ValueEditor* partner = valueEditors[size_t(link.parameterIndex)];
        link.value = partner ? partner->getValue() : 0.0f;
    }
}

void GenericPluginInterface::controlChange(void* sender) {
    int index = editIndex(sender);
    if (index < 0)
        return;
    auto* control = static_cast<gui::ValueEditor*>(sender);
    AbstractPluginParameter* parameter = plugin->getParameter(index);
    float natural = parameter->convertNormalizedToNatural(control->getValue());
    plugin->getPresetContext()->modified = true;
    listener->controlChange(index, natural);
    if (control->isLinked()) {
        // The travel is measured from the recorded start, not from the last change. With a start
        // of 0.50 and a partner at 0.90, moving to 0.70 gives 1.10, clamped to 1.0; moving back to
        // 0.55 gives 0.95, so the partner regains its old distance after hitting an end.
        float delta = control->getValue() - linkStartValue;
        for (const ParameterLink& link : parameterLinks[size_t(index)]) {
            float v = std::clamp(delta + link.value, 0.0f, 1.0f);
            // Has to come before the partner's change, so that the listener sees the start of the
            // gesture first.
            touchPartner(link.parameterIndex);
            AbstractPluginParameter* partner = plugin->getParameter(link.parameterIndex);
            listener->controlChange(link.parameterIndex, partner->convertNormalizedToNatural(v));
        }
    }
    if (gui::Label* tooltip = getValueTooltip()) {
        // The width is taken before and after the new text, and the label moves by half the
        // difference to stay centred: growing from 40 to 52 shifts it 6 pixels left.
        int w0 = tooltip->text->getWidth();
        tooltip->text->text = parameter->convertValueToString(natural);
        int w1 = tooltip->text->getWidth();
        gui::Point position = tooltip->getPosition();
        tooltip->setPosition(gui::Point(position.x - (w1 - w0) / 2, position.y));
    }
    // While learning is on, the control being moved picks the parameter to learn.
    if (midiLearnActive.get())
        plugin->learnMidi(index);
}

void GenericPluginInterface::endControlChange(void* sender) {
    int index = editIndex(sender);
    if (index < 0)
        return;
    listener->endControlChange(index);
    // Goes by the recorded partners rather than isLinked, which may have changed since they were
    // started.
    for (int partner : touchedPartners)
        listener->endControlChange(partner);
    touchedPartners.clear();
}

void GenericPluginInterface::receiveEvent(int event, int argument) {
    switch (event) {
    case cEventGeneralChange:
        updateGeneralControls(argument);
        break;
    case cEventParameterChange:
        // An argument of -1 stands for all parameters; other values name one, and
        // updateParameterControl ignores those out of range.
        if (argument == -1) {
            for (int i = 0; i < int(valueEditors.size()); ++i)
                updateParameterControl(i);
        } else {
            updateParameterControl(argument);
        }
        break;
    case cEventPresetChange:
        updatePresetControls();
        break;
    case cEventMidiReceived:
        updateReceivedMidi();
        break;
    case cEventOpenUrl:
        openWebPage(pendingUrl);
        break;
    case cEventOpenHelp: {
        const std::string& book = GenericPlugin::sSettings->HelpFileName.get();
        if (!book.empty())
            openHelpFile(book);
        break;
    }
    case cEventDialogClosed:
        if (closingDialog) {
            gui::Dialog* dialog = closingDialog;
            // Cleared before the delete, so that a further close event finds nothing left to
            // delete.
            closingDialog = nullptr;
            delete dialog;
        }
        if (GenericPlugin::sSettings->showWelcomeHint.get())
            showWelcomeHint();
        break;
    default:
        break;
    }
}

// Only notes the dialog and posts an event, because the call can come from the dialog's own click
// handler, which must not return into a deleted object.
void GenericPluginInterface::closeDialog(gui::Dialog* dialog) {
    closingDialog = dialog;
    postEvent(cEventDialogClosed, 0);
}

void GenericPluginInterface::openUrl(const std::string& url) {
    // The address waits in a member because an event carries only integers.
    pendingUrl = url;
    postEvent(cEventOpenUrl, 0);
}

int GenericPluginInterface::getParameterIndexAtPos(gui::Point point) {
    gui::Control* control = userInterface->getWindow();
    if (!control)
        return -1;
    // Descends to the innermost control under the point, shifting the point into each child's
    // coordinates on the way. With a child at (100, 50), the point (120, 80) is looked up inside
    // it as (20, 30).
    while (gui::Control* child = control->controlAtPos(point)) {
        gui::Point position = child->getPosition();
        point = gui::Point(point.x - position.x, point.y - position.y);
        control = child;
    }
    auto* editor = dynamic_cast<gui::ValueEditor*>(control);
    // Gives the tag of a value editor, which is -1 once setControl has replaced it; any other
    // control also gives -1.
    return editor ? editor->tag.get() : -1;
}

// Each popup handler runs its menu's virtual initializer again whenever the menu opens, so a
// derived editor can supply its own items.
void GenericPluginInterface::presetMenuPopup(void*) {
    initializePresetMenu();
}

void GenericPluginInterface::midiMenuPopup(void*) {
    initializeMidiMenu();
}

void GenericPluginInterface::helpMenuPopup(void*) {
    initializeHelpMenu();
}
