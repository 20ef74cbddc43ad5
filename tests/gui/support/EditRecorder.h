/*
 * Each editor callback appends one short line to a log, so a test compares a whole sequence of
 * events with one expected list.
 */
#pragma once

// Records the events of buttons and value editors as lines of text, for the control tests.

#include <string>
#include <vector>

#include "gui/ValueEditor.h"

namespace guitest {

using Log = std::vector<std::string>;

struct Recorder {
    Log log;
    gui::ValueEditor* editor = nullptr;

    void clicked(void*) { log.push_back("click"); }
    void changed(void*) { log.push_back("change " + std::to_string(editor->position)); }
    void linked(void*) { log.push_back("linked"); }
    void started(void*) { log.push_back("start " + std::to_string(editor->position)); }
    void ended(void*) { log.push_back("end " + std::to_string(editor->position)); }
    // Start, change and end lines read the position from the editor passed last, so a second call
    // redirects them.
    void listen(gui::ValueEditor* e) {
        editor = e;
        e->onChange = makeHandler(this, &Recorder::changed);
        e->onLinkedChange = makeHandler(this, &Recorder::linked);
        e->onStartChange = makeHandler(this, &Recorder::started);
        e->onEndChange = makeHandler(this, &Recorder::ended);
    }
    // Swapping with an empty log also clears it for the next check.
    Log take() {
        Log taken;
        taken.swap(log);
        return taken;
    }
};

} // namespace guitest
