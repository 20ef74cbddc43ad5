/*
 * Keeps the user interface's list of components in step with their construction and destruction.
 */
#include "gui/Component.h"

#include "gui/UserInterface.h"

namespace gui {

Component::Component(UserInterface* userInterface) : userInterface(userInterface) {
    userInterface->addComponent(this);
}

Component::~Component() {
    userInterface->removeComponent(this);
}

} // namespace gui
