#pragma once

#include "foundation/Property.h"

namespace gui {

class UserInterface;

// The base of every object a user interface owns: it registers on construction, and the user
// interface deletes whatever is still registered when it is destroyed.
class Component : public PropertyOwner {
public:
    explicit Component(UserInterface* userInterface);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    void propertyChange(const AbstractProperty*) override {}
    UserInterface* getUserInterface() const { return userInterface; }

private:
    UserInterface* userInterface;
};

} // namespace gui
