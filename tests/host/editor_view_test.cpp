// The editor view of the product's process, as the host reaches it through the library: its
// size, opening and closing through ports (offscreen and on an X server), drawing, the control
// under a point, and failures that leave nothing behind. The editor is whatever the product's
// editor factory makes, so its controls are found by asking it.

#include "host/support/AdapterFixture.h"
#include "host/support/ProductEngine.h"
#include "host/support/ViewWindows.h"

#include "editor/PluginInterfaceFactory.h"
#include "foundation/System.h"
#include "gui/Bitmap.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "host/rtas/DigiViewAdapter.h"
#include "hostsdk/plugin/EffectType.h"
#include "plugin/GenericPluginSettings.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

using namespace host_test;

namespace {

// Drives one product process through the host's calls to open, draw, query and close its view, and
// compares what the host sees with the state of the adapter behind it. Opening a port gives its
// window an event source, through which tests send mouse and clock events; closing takes it away
// again. Pictures are checked against an editor built directly from the factory on the same
// engine. The process, its windows and the listener are fixture members whose order of declaration
// decides which is destroyed first.
class EditorView : public ::testing::Test {
protected:
    // The members are already constructed when this body runs, so the process exists and the
    // listener can be attached.
    EditorView() { host->SetListener(&listener); }

    // Prepares the window and opens the view on it. An ASSERT in here ends only this helper, so a
    // test that needs the editor has to check for it itself.
    void openOffscreen(HostWindow& w) {
        HostWindow::makeOffscreen(w, width, height);
        ASSERT_EQ(noErr, host->OpenView(&w.port)) << host->GetLastError();
    }

    // The result pairs a point with the index of the parameter whose control lies there. Adding 2
    // to that index gives the host's control number.
    std::optional<std::pair<gui::Point, int>> findParameterControl() const {
        return host_test::findParameterControl(adapter->getEditor(), width, height);
    }

    std::optional<gui::Point> findNoControl() const {
        GenericPluginInterface* editor = adapter->getEditor();
        // Tries points on a grid seven pixels apart. Without an open editor the loop ends at once
        // and the result is empty.
        for (int y = 1; editor && y < height; y += 7)
            for (int x = 1; x < width; x += 7)
                if (editor->getParameterIndexAtPos(gui::Point(x, y)) < 0)
                    return gui::Point(x, y);
        return std::nullopt;
    }

    int32_t choose(const gui::Point& p) {
        int32_t control = -1;
        // The host's Point takes the vertical coordinate first, the editor's the horizontal, hence
        // the swap.
        EXPECT_EQ(noErr, host->ChooseControl(Point{int16_t(p.y), int16_t(p.x)}, &control));
        return control;
    }

    void drawAll() {
        // The order is top, left, bottom, right. The editor's 640 by 513 fits the 16-bit fields.
        Rect all{0, 0, int16_t(height), int16_t(width)};
        EXPECT_EQ(noErr, host->DrawView(&all)) << host->GetLastError();
    }

    // The picture an editor from the same factory paints on an offscreen user interface, on
    // the same engine (while the view's editor is closed), as RGBA bytes.
    std::vector<unsigned char> renderInProcess() {
        auto* ui = new gui::OffscreenInterface(gui::Rect(0, 0, width, height));
        std::unique_ptr<GenericPluginInterface> editor(
            createPluginInterfaceInstance(ui, adapter->getPlugin(), adapter));
        // The pixels are copied out while the editor and its user interface still exist; the
        // vector returned depends on neither.
        gui::Bitmap* picture = ui->render();
        std::vector<unsigned char> rgba;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                gui::Color c = picture->getPixel(gui::Point(x, y));
                // Alpha is written as 255 whatever the picture holds, so the view's pixels have to
                // be opaque to compare equal.
                rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
            }
        return rgba;
    }

    // The host's windows and listener outlive the process, which closes its view as it goes.
    RecordingHostListener listener;
    HostWindow first;
    HostWindow second;
    ProductProcess product;
    // References into product and not copies, so the tests see whatever pointer it holds at the
    // time. They and the two sizes are initialized from product and have to stay declared after
    // it.
    hostsdk::HostProcess*& host = product.host;
    DigiPluginAdapter*& adapter = product.adapter;
    const int32_t width = product.width;
    const int32_t height = product.height;
};

TEST_F(EditorView, HasTheEnginesEditorSize) {
    // Filled with -1 so that the zeros expected below must have been written by the call.
    Rect rect{-1, -1, -1, -1};
    adapter->GetViewRect(&rect);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(513, rect.bottom);
    EXPECT_EQ(640, rect.right);
    EXPECT_EQ(640, width);
    EXPECT_EQ(513, height);
}

TEST_F(EditorView, ChoosesTheControlUnderAPointWhileOpen) {
    HostWindow& w = first;
    openOffscreen(w);
    auto control = findParameterControl();
    ASSERT_TRUE(control) << "the editor shows no parameter control";
    auto empty = findNoControl();
    ASSERT_TRUE(empty);
    // The editor reports a parameter index and the host a control number. The bypass is control 1,
    // so the two differ by 2.
    EXPECT_EQ(control->second + 2, choose(control->first));
    EXPECT_EQ(0, choose(*empty));
    ASSERT_EQ(noErr, host->CloseView());
    // With the view closed, the same point gives control 0 and still no error.
    EXPECT_EQ(0, choose(control->first));
}

TEST_F(EditorView, DrawsWhatAnEditorOfTheFactoryPaintsAndNothingAfterClose) {
    HostWindow& w = first;
    openOffscreen(w);
    drawAll();
    // A copy, because the window's own pixels are overwritten further down.
    const std::vector<unsigned char> drawn = w.pixels;
    ASSERT_EQ(noErr, host->CloseView());
    EXPECT_EQ(renderInProcess(), drawn);

    // Fills the window with a known byte, so that any drawing after the close would show.
    std::fill(w.pixels.begin(), w.pixels.end(), 7);
    drawAll();
    EXPECT_TRUE(std::all_of(w.pixels.begin(), w.pixels.end(), [](auto b) { return b == 7; }));
}

TEST_F(EditorView, ClipsTheHostsRectangleToTheEditorAndItsPixels) {
    HostWindow& w = first;
    // Much smaller than the editor, so the window's pixels set the limit and not only the editor's
    // edges.
    HostWindow::makeOffscreen(w, 100, 50);
    ASSERT_EQ(noErr, host->OpenView(&w.port)) << host->GetLastError();
    // Reaches past the editor on all four sides, with a negative top and left.
    Rect beyond{-20, -30, 3000, 3000};
    EXPECT_EQ(noErr, host->DrawView(&beyond));
    // Only the corner: a part drawn beside it, not a wild write.
    ASSERT_EQ(noErr, host->CloseView());
    const std::vector<unsigned char> whole = renderInProcess();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(whole[(size_t(y) * size_t(width) + size_t(x)) * 4],
                      w.pixels[(size_t(y) * 100 + size_t(x)) * 4]);
}

TEST_F(EditorView, OpensAfreshEachTime) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // A new window each round. It is destroyed before the fixture's process, so the view has
        // to be closed before the round ends.
        HostWindow w;
        openOffscreen(w);
        ASSERT_NE(nullptr, adapter->getEditor());
        ASSERT_NE(nullptr, w.window.events);
        EXPECT_EQ(adapter->getUserInterface(), adapter->getEditor()->getUserInterface());
        auto control = findParameterControl();
        ASSERT_TRUE(control);
        EXPECT_EQ(control->second + 2, choose(control->first));
        drawAll();
        // An offscreen window starts out filled with 7, so any other content shows that something
        // was drawn.
        EXPECT_NE(std::vector<unsigned char>(w.pixels.size(), 7), w.pixels);
        ASSERT_EQ(noErr, host->CloseView());
        EXPECT_EQ(nullptr, adapter->getEditor());
        EXPECT_EQ(nullptr, adapter->getUserInterface());
        EXPECT_EQ(nullptr, w.window.events);
    }
}

TEST_F(EditorView, ASecondPortReplacesTheOpenEditor) {
    openOffscreen(first);
    ASSERT_NE(nullptr, first.window.events);
    // Opened without closing the first view, which therefore has to let go of its window by
    // itself.
    openOffscreen(second);
    EXPECT_EQ(nullptr, first.window.events);
    ASSERT_NE(nullptr, second.window.events);
    drawAll();
    // The first window must still hold its starting bytes, as the drawing belongs to the second
    // alone.
    EXPECT_EQ(std::vector<unsigned char>(first.pixels.size(), 7), first.pixels);
    EXPECT_NE(std::vector<unsigned char>(second.pixels.size(), 7), second.pixels);
    ASSERT_EQ(noErr, host->CloseView());
    EXPECT_EQ(nullptr, second.window.events);
}

TEST_F(EditorView, AKnobDraggedThroughTheWindowsEventsChangesItsParameterThroughTheHost) {
    HostWindow& w = first;
    openOffscreen(w);
    auto control = findParameterControl();
    ASSERT_TRUE(control);
    AbstractPluginParameter* parameter = adapter->getPlugin()->getParameter(control->second);
    // The middle of the range leaves the knob room to move in either direction.
    parameter->setNormalizedValue(0.5f, cParameterChangeFromHost);
    // A parameter change reaches its control only when the clock moves, so this step lets the knob
    // take the new value before the drag begins.
    ASSERT_EQ(noErr, w.window.events->AdvanceClock(50));
    const float before = parameter->getValue();
    const gui::Point p = control->first;
    hostsdk::ViewEvents* events = w.window.events;
    ASSERT_EQ(noErr, events->Mouse(hostsdk::cMousePress, p.x, p.y, 0));
    // Thirty pixels up, since y grows downwards.
    ASSERT_EQ(noErr, events->Mouse(hostsdk::cMouseDrag, p.x, p.y - 30, 0));
    ASSERT_EQ(noErr, events->Mouse(hostsdk::cMouseRelease, p.x, p.y - 30, 0));
    const std::string number = std::to_string(control->second + 2);
    std::vector<std::string> seen = listener.take();
    // A touch, at least one set and a release. How many sets a drag makes is left open, so only
    // the first and last entries are compared.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ("T" + number, seen.front());
    EXPECT_EQ("R" + number, seen.back());
    EXPECT_NE(before, parameter->getValue());
    // An unknown kind of mouse event and a negative time step have to be refused with an error.
    EXPECT_NE(noErr, events->Mouse(99, 0, 0, 0));
    EXPECT_NE(noErr, events->AdvanceClock(-1));
    // An offscreen view has no descriptor for the host to wait on and says so with -1; on an X
    // server it is 0 or more.
    EXPECT_EQ(-1, events->GetDescriptor());
}

TEST_F(EditorView, AMessageBoxOfAnOffscreenViewGoesToStandardError) {
    HostWindow& w = first;
    openOffscreen(w);
    // Capturing starts before the message is shown and ends after the clock step, so the text is
    // caught whether it is written at once or on delivery.
    testing::internal::CaptureStderr();
    adapter->getUserInterface()->showMessage("The preset cannot be saved");
    ASSERT_EQ(noErr, w.window.events->AdvanceClock(50));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("The preset cannot be saved\n"));
}

TEST_F(EditorView, AWindowWithoutARootControlGetsOne) {
    HostWindow& w = first;
    openOffscreen(w);
    ASSERT_NE(nullptr, w.window.rootControl);
    // The new root control has to point back to the window it was made for.
    EXPECT_EQ(&w.window, w.window.rootControl->window);
    ASSERT_EQ(noErr, host->CloseView());
    ASSERT_EQ(noErr, host->OpenView(&w.port)); // the root control stays the window's
    EXPECT_NE(nullptr, adapter->getEditor());
}

// Failures reach the host only as the failure text, and leave no user interface, editor, event
// source or engine listener behind.
TEST_F(EditorView, AnEditorThatCannotOpenLeavesNothingBehind) {
    HostWindow nowhere; // neither a native window nor pixels
    HostWindow noDisplay;
    // This window claims to be a native one, but no display answers at the address below, so the
    // open fails on connecting and not for want of a target.
    noDisplay.window.nativeWindow = 1;
    noDisplay.window.displayName = "unix:/nonexistent/display:99";
    for (HostWindow* w : {&nowhere, &noDisplay}) {
        EXPECT_NE(noErr, host->OpenView(&w->port));
        EXPECT_STRNE("", host->GetLastError());
        EXPECT_EQ(nullptr, adapter->getEditor());
        EXPECT_EQ(nullptr, adapter->getUserInterface());
        EXPECT_EQ(nullptr, w->window.events);
        // After a failed open the other view calls still answer: no control under the point, and a
        // draw that succeeds without an editor.
        EXPECT_EQ(0, choose(gui::Point(320, 250)));
        Rect all{0, 0, int16_t(height), int16_t(width)};
        EXPECT_EQ(noErr, host->DrawView(&all));
        // The engine posts to a listener, if it kept one: none is left to reach.
        for (int n = 0; n < adapter->getPlugin()->getNumParameters(); n += 17)
            adapter->getPlugin()->getParameter(n)->setNormalizedValue(0.3f, 0);
    }
    EXPECT_NE(noErr, host->OpenView(nullptr));
}

// An editor that fails halfway through its construction (a skin is missing) leaves the engine
// without a listener: the engine's next post reaches nobody.
TEST_F(EditorView, AnEditorWithoutItsSkinsFailsAndLeavesNoListener) {
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(std::getenv("HOME")) / "Skinless.bundle";
    // A copy left by an earlier run would make the copying below fail, as existing files are not
    // overwritten.
    fs::remove_all(copy);
    fs::copy(bundlePath(), copy, fs::copy_options::recursive);
    fs::remove(copy / "Contents" / "Resources" / "SwitchHorBack.png");
    // Static because registerModuleInstance gets a bare pointer to the characters, which stay in
    // place after this body ends.
    static std::string path;
    path = copy.string();
    registerModuleInstance(path.data());
    HostWindow::makeOffscreen(first, width, height);
    const int32_t result = host->OpenView(&first.port);
    // The built bundle's resources are put back before anything is checked, so the second open
    // below finds its skins and later tests are not left with the broken copy.
    useBuiltBundleResources();
    EXPECT_NE(noErr, result);
    EXPECT_STRNE("", host->GetLastError());
    EXPECT_EQ(nullptr, adapter->getEditor());
    EXPECT_EQ(nullptr, first.window.events);
    for (int n = 0; n < adapter->getPlugin()->getNumParameters(); n += 7)
        adapter->getPlugin()->getParameter(n)->setNormalizedValue(0.7f, 0);
    // The skins back, the editor opens.
    ASSERT_EQ(noErr, host->OpenView(&first.port)) << host->GetLastError();
}

TEST_F(EditorView, TheLibraryMayDeleteTheViewBeforeTheProcessOrAfter) {
    HostWindow& w = first;
    openOffscreen(w);
    DigiViewAdapter* firstView = adapter->getView();
    ASSERT_NE(nullptr, firstView);
    ASSERT_EQ(noErr, host->OpenView(&w.port)); // a new view; the library drops the first
    EXPECT_NE(nullptr, adapter->getView());
    drawAll();
    // Released with the editor open: the editor goes before the engine, the view after both.
    product.release();
    // Releasing the process has to close the view too, so the window must not keep an event source
    // that no longer exists.
    EXPECT_EQ(nullptr, w.window.events);
}

TEST_F(EditorView, OpenAndCloseTwentyTimesOffscreen) {
    HostWindow& w = first;
    // The window is prepared once and its port used again in each round, so a close has to leave
    // it fit for the next open.
    HostWindow::makeOffscreen(w, width, height);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(noErr, host->OpenView(&w.port)) << host->GetLastError();
        ASSERT_NE(nullptr, adapter->getEditor());
        // Moves the clock while each editor is open, so its timed work also runs between opening
        // and closing.
        ASSERT_EQ(noErr, w.window.events->AdvanceClock(60));
        ASSERT_EQ(noErr, host->CloseView());
    }
}

TEST_F(EditorView, OpenAndCloseTwentyTimesOnAnXServer) {
    X11HostWindow x;
    const std::string reason = x.open(width, height);
    // open() returns an empty string on success and otherwise the reason, so a machine without a
    // usable X server skips this test and does not fail it.
    if (!reason.empty())
        GTEST_SKIP() << reason;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(noErr, host->OpenView(&x.host.port)) << host->GetLastError();
        ASSERT_NE(nullptr, adapter->getEditor());
        // Fetched again each round, because closing the view clears the window's pointer.
        hostsdk::ViewEvents* events = x.host.window.events;
        ASSERT_NE(nullptr, events);
        EXPECT_GE(events->GetDescriptor(), 0);
        EXPECT_EQ(noErr, events->Dispatch());
        drawAll();
        auto control = findParameterControl();
        ASSERT_TRUE(control);
        EXPECT_EQ(control->second + 2, choose(control->first));
        ASSERT_EQ(noErr, host->CloseView());
        EXPECT_EQ(nullptr, x.host.window.events);
    }
    // Released with the editor open.
    ASSERT_EQ(noErr, host->OpenView(&x.host.port)) << host->GetLastError();
    // The X window is local to this test and is destroyed before the fixture's members. The
    // process has to go here, while the window its open editor uses still exists.
    product.release();
}

} // namespace
