#pragma once

// A test with an X11 interface in a host window of its own; it skips, saying why, where no X
// server can be used.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "XSession.h"
#include "foundation/NotifyEvent.h"
#include "gui/Timer.h"
#include "gui/x11/X11Interface.h"

namespace guitest {

class X11Fixture : public ::testing::Test {
protected:
    static constexpr int cWidth = 300;
    static constexpr int cHeight = 200;

    XSession x;
    std::unique_ptr<gui::X11Interface> ui;

    void SetUp() override {
        const std::string reason = x.open(cWidth, cHeight);
        if (!reason.empty())
            GTEST_SKIP() << reason;
        ui = std::make_unique<gui::X11Interface>(x.getHost(), gui::Rect(0, 0, cWidth, cHeight));
        settle(*ui);
    }

    // A point of the editor window on the screen.
    gui::Point toScreen(const gui::Point& p) const {
        return x.screenOrigin(ui->getEditorWindow()) + p;
    }
    static gui::Point centre(const gui::Rect& r) {
        return gui::Point(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
    }
};

// Steps run from a timer of the interface, one per tick, so they also run inside the modal
// loops of menus and message boxes. A step returns false to be tried again at the next tick.
class Script {
public:
    Script(gui::X11Interface& ui, std::vector<std::function<bool()>> steps)
        : steps(std::move(steps)), timer(ui.createTimer()) {
        timer->interval = 10;
        timer->onTimer = makeHandler(this, &Script::tick);
        timer->enabled = true;
    }
    ~Script() {
        timer->enabled = false;
        timer->onTimer = nullptr;
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    bool finished() const { return next >= steps.size(); }

private:
    void tick(void*) {
        if (next < steps.size() && steps[next]())
            ++next;
    }

    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    gui::Timer* timer;
};

} // namespace guitest
