/*
 * Checks the range, editing and event rules of ValueEditor through a small model that logs what
 * happens. Assigning a property calls the model's propertyChange, which asks the editor's guard
 * whether to handle it, and the editor's events add entries to the same log. The log therefore
 * shows both the order of handling and firing and the steps that were skipped. Tests clear it
 * after setting up the range, since those assignments are logged as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/ValueEditor.h"

using gui::ValueEditor;

namespace {

// A value control reduced to the guard and a log of what it handles and what it fires.
class Model : public PropertyOwner, public ValueEditor {
public:
    Model() : ValueEditor(this) {
        onChange = makeHandler(this, &Model::changed);
        onLinkedChange = makeHandler(this, &Model::linkedChanged);
        onStartChange = makeHandler(this, &Model::started);
        onEndChange = makeHandler(this, &Model::ended);
    }

    void propertyChange(const AbstractProperty* property) override {
        // The guard returns false for nested or undone assignments, which then leave no entry.
        // endPropertyChange belongs to a true result only.
        if (beginPropertyChange(property)) {
            log.push_back("handle " + name(property));
            endPropertyChange();
        }
    }
    void setHint(const std::string& text) override { hint = text; }

    std::string name(const AbstractProperty* p) const {
        // Properties are told apart by address, as the notification carries no name; one not
        // listed here gives "?".
        if (p == &position)
            return "position";
        if (p == &minimum)
            return "minimum";
        if (p == &maximum)
            return "maximum";
        if (p == &tag)
            return "tag";
        return "?";
    }
    void changed(void* sender) { record("change", sender); }
    void linkedChanged(void* sender) { record("linked", sender); }
    void started(void* sender) { record("start", sender); }
    void ended(void* sender) { record("end", sender); }
    void record(const std::string& what, void* sender) {
        // The cast matters: ValueEditor is the second base, so its address can differ from the
        // model's once both are plain void pointers.
        EXPECT_EQ(sender, static_cast<ValueEditor*>(this));
        log.push_back(what + " " + std::to_string(position));
    }

    std::vector<std::string> log;
    std::string hint;
};

using Log = std::vector<std::string>;

} // namespace

TEST(ValueEditor, Defaults) {
    Model m;
    EXPECT_EQ(m.minimum, 0);
    EXPECT_EQ(m.maximum, 4096);
    EXPECT_EQ(m.position, 0);
    EXPECT_EQ(m.defaultPosition, 0);
    EXPECT_EQ(m.tag, -1);
    EXPECT_FALSE(m.isChanging());
    EXPECT_FALSE(m.isLinked());
}

TEST(ValueEditor, AdjustPositionClampsAndFiresOnlyOnAChange) {
    Model m;
    m.maximum = 10;
    m.log.clear();
    m.adjustPosition(0); // where it is
    EXPECT_EQ(m.log, Log());
    m.adjustPosition(25);
    EXPECT_EQ(m.position, 10);
    // The request for 25 is clamped to 10 before it is stored, and the control handles the new
    // position before the change event fires.
    EXPECT_EQ(m.log, Log({"handle position", "change 10"}));
    m.adjustPosition(-3);
    EXPECT_EQ(m.position, 0);
}

TEST(ValueEditor, ValuesMapOntoTheRangeWithoutEvents) {
    Model m;
    m.maximum = 65536;
    m.log.clear();
    m.setValue(1.0f);
    EXPECT_EQ(m.position, 65536);
    EXPECT_EQ(m.log, Log({"handle position"})); // no change event
    EXPECT_FLOAT_EQ(m.getValue(), 1.0f);
    m.setValue(0.0f);
    EXPECT_FLOAT_EQ(m.getValue(), 0.0f);

    m.minimum = -2;
    m.maximum = 2;
    struct Case {
        float value;
        int position;
    } cases[] = {{0.0f, -2}, {0.5f, 0}, {0.6f, 0}, {0.65f, 1}, {1.0f, 2}, {7.0f, 2}, {-1.0f, -2}};
    for (const Case& c : cases) {
        m.setValue(c.value);
        EXPECT_EQ(m.position, c.position) << c.value;
    }
    m.position = 1;
    // The way back is (1 + 2) / 4 = 0.75.
    EXPECT_FLOAT_EQ(m.getValue(), 0.75f);
}

TEST(ValueEditor, TheRangeKeepsTwoPositionsAndThePositionInside) {
    Model m;
    m.minimum = 5;
    m.maximum = 20;
    m.position = 12;
    m.maximum = 3; // at or below the minimum
    // The limit assigned last wins and the other gives way to one step beyond it: 3 pushes the
    // minimum from 5 to 2, then the position drops from 12 to 3.
    EXPECT_EQ(m.minimum, 2);
    EXPECT_EQ(m.position, 3);

    m.maximum = 4;
    m.minimum = 9; // at or above the maximum
    EXPECT_EQ(m.maximum, 10);
    EXPECT_EQ(m.position, 9);

    // The nested notifications of the repair skip the control's handling.
    m.log.clear();
    // Equal limits count as too close as well, so the minimum moves from 9 to 8.
    m.maximum = 9;
    EXPECT_EQ(m.minimum, 8);
    EXPECT_EQ(m.log, Log({"handle maximum"}));
}

TEST(ValueEditor, AnOutsideAssignmentDuringAnEditIsUndone) {
    Model m;
    m.maximum = 100;
    m.position = 40;
    m.log.clear();
    m.startChange();
    EXPECT_TRUE(m.isChanging());
    EXPECT_EQ(m.getEditPosition(), 40);
    // An adjustment by the control itself moves the position kept for the edit, so later
    // assignments fall back to 45 and not to the 40 of the start.
    m.adjustPosition(45);
    m.position = 70; // the parameter echoing an older value
    EXPECT_EQ(m.position, 45);
    m.setValue(0.0f);
    EXPECT_EQ(m.position, 45);
    m.endChange();
    m.position = 70;
    EXPECT_EQ(m.position, 70);
    // The two undone assignments leave no trace. The last entry comes from the assignment after
    // the edit, which is handled but fires no change event.
    EXPECT_EQ(m.log,
              Log({"start 40", "handle position", "change 45", "end 45", "handle position"}));
}

TEST(ValueEditor, LinkedFiresWhenItTurnsOn) {
    Model m;
    m.setLinked(true);
    m.setLinked(true);
    m.setLinked(false);
    m.setLinked(true);
    // Four calls give two events: the repeated true changes nothing, and turning the link off is
    // silent. The 0 is the position.
    EXPECT_EQ(m.log, Log({"linked 0", "linked 0"}));
}

TEST(ValueEditor, TheTagIsTheOwnersAndThePositionIgnoresIt) {
    Model m;
    m.tag = 17;
    EXPECT_EQ(m.tag, 17);
    EXPECT_EQ(m.position, 0);
}
