#pragma once

#include <stdexcept>

#include "gui/Menu.h"

namespace gui {

class OffscreenInterface;

// A scripted answer that no user could give: an item that is missing, hidden, disabled or a
// separator. Thrown out of popup, so the test that wrote the script fails.
class MenuScriptError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Shows its tree by recording what a user would see and picks what the test scripted.
class OffscreenPopupMenu : public PopupMenu {
public:
    explicit OffscreenPopupMenu(OffscreenInterface* userInterface) : userInterface(userInterface) {}

    void popup(const Rect& area) override;

private:
    OffscreenInterface* userInterface;
};

} // namespace gui
