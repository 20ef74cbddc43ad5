/*
 * Plays the user against a message box whose call does not return until the box is closed. Each
 * test queues script steps first, then opens the box, and the steps run while that call waits, a
 * step answering false until the box is on the screen. What the steps noted is checked only after
 * the call has returned.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/System.h"
#include "gui/x11/X11Interface.h"
#include "gui/x11/X11MessageBox.h"
#include "support/ProbeControl.h"
#include "support/X11Fixture.h"

using namespace gui;
using guitest::Log;
using guitest::ProbeControl;
using guitest::Script;

namespace {

class X11MessageBoxTest : public guitest::X11Fixture {};

TEST_F(X11MessageBoxTest, TheBoxIsModalAndClosesOnOk) {
    Log log;
    new ProbeControl(ui.get(), log, "A", ui->getWindow(), Rect(0, 0, 300, 200));
    Rect box;
    // The script must exist before the box is opened, since no line below the call runs until the
    // box closes.
    Script script(*ui, {[&] {
                            X11MessageBox* open = ui->getOpenMessageBox();
                            if (!open || !open->isShown())
                                return false;
                            box = open->getScreenRect();
                            // Beside the button, and on the editor: neither closes the box.
                            x.click(Point(box.left + 5, box.top + 5));
                            x.click(toScreen(Point(3, 3)));
                            return true;
                        },
                        [&] {
                            // Written before OK is clicked, so it tells that the two earlier
                            // clicks left the box open.
                            log.push_back(ui->getOpenMessageBox() ? "still open" : "closed");
                            x.click(centre(ui->getOpenMessageBox()->getOkButtonScreenRect()));
                            return true;
                        }});
    showMessageDialog("The preset could not be saved."); // the system layer's message box
    log.push_back("returned");
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(ui->getOpenMessageBox(), nullptr);
    Log shown;
    // Pointer motion is dropped, but a "down A" from the click at (3, 3), which lies inside the
    // probe, would stay and fail the comparison.
    for (const std::string& entry : log)
        if (entry.rfind("move", 0) != 0 && entry.rfind("enter", 0) != 0 &&
            entry.rfind("leave", 0) != 0)
            shown.push_back(entry);
    EXPECT_EQ(shown, Log({"still open", "returned"}));
    // Over the host's window, which it leaves drawn.
    const Point host = x.screenOrigin(x.getHost());
    EXPECT_TRUE(box.intersects(Rect(host, cWidth, cHeight)));
    guitest::settle(*ui);
    EXPECT_EQ(x.pixel(ui->getEditorWindow(), Point(150, 100)), Color(192, 192, 192, 255));
}

TEST_F(X11MessageBoxTest, ReturnAlsoDismissesAndLongTextsWrap) {
    std::string text;
    // 60 times 6 characters make 360, so a single line within 360 pixels would leave one pixel for
    // each: the text has to wrap.
    for (int i = 0; i < 60; ++i)
        text += "words ";
    Rect box;
    Script script(*ui, {[&] {
        X11MessageBox* open = ui->getOpenMessageBox();
        if (!open || !open->isShown())
            return false;
        box = open->getScreenRect();
        x.moveTo(centre(box)); // keyboard focus follows the pointer without a window manager
        x.key("Return");
        return true;
    }});
    ui->showMessage(text);
    EXPECT_TRUE(script.finished());
    EXPECT_LE(box.getWidth(), 360);
    EXPECT_GT(box.getHeight(), 100);
}

} // namespace
