#pragma once

#include <string>

#include "foundation/NotifyEvent.h"
#include "foundation/Property.h"

namespace gui {

// The integer position model that every value control carries beside gui::Control. The owner
// (the editor) sets the range, pushes values in with setValue and hears the user's edits through
// the four events, each fired with this value editor as the sender.
class ValueEditor {
public:
    Property<int> defaultPosition{nullptr, 0}; // what the reset purpose restores; silent
    Property<int> maximum;                     // inclusive
    Property<int> minimum;
    Property<int> position; // within [minimum, maximum]
    Property<int> tag;      // free for the owner; -1 by default

    NotifyEvent onChange;       // the user moved the position
    NotifyEvent onLinkedChange; // the linked purpose came on during an edit
    NotifyEvent onStartChange;  // an edit begins (press)
    NotifyEvent onEndChange;    // an edit ends (release)

    // The properties notify owner, the control that carries this value editor.
    explicit ValueEditor(PropertyOwner* owner);
    virtual ~ValueEditor() = default;
    ValueEditor(const ValueEditor&) = delete;
    ValueEditor& operator=(const ValueEditor&) = delete;

    virtual void setHint(const std::string& text) = 0;

    float getValue() const;     // 0 at the minimum, 1 at the maximum
    void setValue(float value); // nearest position, clamped; fires no event

    // The control's own edit: clamped; nothing at all when the position stays.
    void adjustPosition(int newPosition);
    void startChange();
    void endChange();
    void setLinked(bool value); // fires onLinkedChange when it turns on

    // Run first in the control's propertyChange; on true the control handles the property and
    // then calls endPropertyChange. It undoes outside position changes during an edit, keeps
    // the range at two positions or more and the position inside it.
    bool beginPropertyChange(const AbstractProperty* property);
    void endPropertyChange() { inPropertyChange = false; }

    bool isChanging() const { return changing; }
    bool isLinked() const { return linked; }
    int getEditPosition() const { return editPosition; }

private:
    int editPosition = 0; // what the control itself set last
    bool changing = false;
    bool inPropertyChange = false;
    bool linked = false;
};

} // namespace gui
