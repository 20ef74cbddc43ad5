/*
 * Builds dialogs from a centred background image, with labels and buttons set at offsets from that
 * image's corner. The base constructor has to place the background first, because every later
 * position is computed from it. The about dialog then fills its labels from the plug-in's version
 * information, and a click on its background asks the editor to close it.
 */
#include "editor/GenericDialog.h"

#include "editor/GenericPluginInterface.h"
#include "foundation/VersionInfo.h"
#include "gui/Bitmap.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/Text.h"

GenericDialog::GenericDialog(GenericPluginInterface* editor, Style* style)
    : gui::Dialog(editor->getUserInterface()), editor(editor), style(style) {
    backgroundImage = new gui::Image(editor->getUserInterface());
    backgroundImage->parent = this;
    backgroundImage->bitmap->loadFromResource(style->backgroundName.get());
    // Read after the bitmap is loaded, so that the image's centre can follow its size. A client
    // centre of (400, 300) and an image centre of (150, 100) put the corner at (250, 200).
    gui::Point centre = getClientCenter();
    gui::Point imageCentre = backgroundImage->getClientCenter();
    backgroundImage->setPosition(gui::Point(centre.x - imageCentre.x, centre.y - imageCentre.y));
}

GenericDialog::~GenericDialog() = default;

gui::Point GenericDialog::place(int x, int y) const {
    gui::Point corner = backgroundImage->getPosition();
    gui::Point offset = style->offset.get();
    return gui::Point(corner.x + offset.x + x, corner.y + offset.y + y);
}

gui::Label* GenericDialog::createLabel(int x, int y, const std::string& text) {
    auto* label = new gui::Label(editor->getUserInterface());
    label->parent = this;
    label->setPosition(place(x, y));
    label->text->text = text;
    // Without this a click on the text would not reach the background's onClick.
    label->mouseOpacityThreshold = 255;
    return label;
}

gui::Button* GenericDialog::createButton(int x, int y, const std::string& caption) {
    auto* button = new gui::Button(editor->getUserInterface(), style->buttonStyle.get());
    button->parent = this;
    button->setPosition(place(x, y));
    button->text->text = caption;
    return button;
}

namespace {

// The copyright's first sentence and the rest, for two lines.
void splitCopyright(const std::string& copyright, std::string& first, std::string& rest) {
    size_t end = copyright.find(". ");
    if (end == std::string::npos) {
        first = copyright;
        rest.clear();
        return;
    }
    // The full stop stays with the first part and the space is dropped: "A. B" gives "A." and "B".
    // As both characters were found, end + 2 is at most the length, so substr cannot throw; text
    // ending in ". " leaves the rest empty.
    first = copyright.substr(0, end + 1);
    rest = copyright.substr(end + 2);
}

} // namespace

AboutDialog::AboutDialog(GenericPluginInterface* editor, Style* style)
    : GenericDialog(editor, style) {
    backgroundImage->onClick = makeHandler(this, &AboutDialog::backgroundClick);
    VersionInfo* info = GenericPlugin::sVersionInfo;
    gui::Label* name = createLabel(0, 0, info->getProductName());
    name->text->bold = true;
    createLabel(0, 16, "version " + info->getVersion().getText());
    std::string first, rest;
    splitCopyright(info->getCopyrightString(), first, rest);
    createLabel(0, 48, first);
    createLabel(0, 64, rest);
    createLabel(0, 80, info->getBuildDate());
    createLabel(0, 160, "RTAS version for Pro Tools");
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::backgroundClick(void*) {
    // The editor deletes the dialog later, from a posted event, so this object outlives its own
    // click handler.
    editor->closeDialog(this);
}
