/*
 * Keeps an integer position inside an inclusive range and converts it to and from a float. The
 * user's edits arrive through adjustPosition, which notes the new value in editPosition. During an
 * edit beginPropertyChange compares the two and undoes a position set from elsewhere.
 */
#include "gui/ValueEditor.h"

#include <algorithm>

#include "foundation/Helpers.h"

namespace gui {

ValueEditor::ValueEditor(PropertyOwner* owner)
    : maximum(owner, 4096), minimum(owner, 0), position(owner, 0), tag(owner, -1) {}

float ValueEditor::getValue() const {
    return enumToFloat(position - minimum, maximum - minimum + 1, nullptr);
}

void ValueEditor::setValue(float value) {
    position = minimum + floatToEnum(value, maximum - minimum + 1, nullptr);
}

void ValueEditor::adjustPosition(int newPosition) {
    const int p = std::clamp(newPosition, minimum.get(), std::max(minimum.get(), maximum.get()));
    if (p == position)
        return;
    // Stored before position, so that the property change this triggers finds the two equal and is
    // not undone.
    editPosition = p;
    position = p;
    onChange(this);
}

void ValueEditor::startChange() {
    changing = true;
    editPosition = position;
    onStartChange(this);
}

void ValueEditor::endChange() {
    changing = false;
    onEndChange(this);
}

void ValueEditor::setLinked(bool value) {
    if (value == linked)
        return;
    linked = value;
    if (linked)
        onLinkedChange(this);
}

bool ValueEditor::beginPropertyChange(const AbstractProperty* property) {
    if (inPropertyChange)
        return false;
    // Makes the nested notifications from the writes below return false at once; after a true
    // result it stays set until endPropertyChange.
    inPropertyChange = true;
    if (changing && property == &position && position != editPosition) {
        position = editPosition;
        inPropertyChange = false;
        return false;
    }
    // With minimum 0, setting maximum to 0 moves minimum to -1, and position is then clamped to
    // -1..0.
    if (property == &maximum && maximum <= minimum)
        minimum = maximum - 1;
    else if (property == &minimum && minimum >= maximum)
        maximum = minimum + 1;
    if (property == &position || property == &minimum || property == &maximum) {
        const int p =
            std::clamp(position.get(), minimum.get(), std::max(minimum.get(), maximum.get()));
        position = p;
    }
    return true;
}

} // namespace gui
