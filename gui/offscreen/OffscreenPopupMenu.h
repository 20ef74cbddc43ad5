#pragma once

#include "gui/Menu.h"

namespace gui {

class OffscreenInterface;

// Shows its tree by recording what a user would see and picks what the test scripted.
class OffscreenPopupMenu : public PopupMenu {
public:
    explicit OffscreenPopupMenu(OffscreenInterface* userInterface)
        : userInterface(userInterface) {}

    void popup(const Rect& area) override;

private:
    OffscreenInterface* userInterface;
};

} // namespace gui
