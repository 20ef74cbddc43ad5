// A host that loads the bundle, opens the editor on an X window of its own, closes it and unloads
// the bundle finds its process as it was: its own Xlib handlers in place, no thread of the
// plug-in left, the library gone from its address space. An X I/O error after that goes to the
// host's handler, not into code that is no longer there.

#include "hostsdk/PlugInTypes.h"
#include "hostsdk/host/HostBundle.h"
#include "support/OwnXServer.h"
#include "support/TemporaryHome.h"
#include "support/ThisProcess.h"
#include "tools/support/EditorWindowX.h"
#include "tools/support/Plughost.h"
#include "tools/support/StandInZenity.h"
#include "tools/support/WindowSessions.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

using namespace tools_test;

namespace {

constexpr uint32_t cDuskvaleType = 0x5144736bu; // QDsk
const char cTitle[] = "A host's window";

// The host's handlers: an error is noted; an I/O error returns to Xlib, as plughost's handler
// does, until the host is to end by it.
std::atomic<int> hostErrors{0};
std::atomic<bool> endOnIOError{false};
constexpr int cEndedByTheHost = 3;

int hostError(Display*, XErrorEvent*) {
    ++hostErrors;
    return 0;
}

int hostIOError(Display*) {
    if (endOnIOError.load())
        _exit(cEndedByTheHost);
    return 0;
}

// What the host does with the open editor before it closes it.
struct UnloadCase {
    const char* name;
    enum Way {
        dispatch,       // its events, until its window shows
        loseConnection, // another client kills the editor's connection
        dialog          // "Change Preset Folder..." picked from the preset menu, answered
    } way;
};

void PrintTo(const UnloadCase& row, std::ostream* out) {
    *out << row.name;
}

// One round of a host's loop: waits for the editor's events or its next timer, then dispatches.
int32_t dispatchOnce(hostsdk::ViewEvents* events) {
    pollfd fd{events->GetDescriptor(), POLLIN, 0};
    const int timeout = events->GetTimeout();
    poll(&fd, 1, timeout < 0 || timeout > 50 ? 50 : timeout);
    return events->Dispatch();
}

// Bounds that only keep a broken run from hanging the test, not timing checks.
constexpr int cMostRounds = 1200;

class BundleUnload : public ::testing::TestWithParam<UnloadCase> {
protected:
    void SetUp() override {
        const std::string why = server.start();
        if (!why.empty())
            GTEST_SKIP() << why;
        home.setVariable("PATH", zenity.path().c_str());
        std::filesystem::create_directories(chosen);
        host = openHost();
        ASSERT_NE(nullptr, host);
    }
    void TearDown() override {
        if (host)
            XCloseDisplay(host);
    }
    Display* openHost() { return XOpenDisplay(server.name().c_str()); }

    // The bundle loaded, a process of it with its editor open on a window of the host's own
    // (made on its connection), the row's way, then the editor closed, the process
    // released and the bundle unloaded, as plughost does.
    void runSession(const UnloadCase& row, Display* connection) {
        hostsdk::HostBundle bundle;
        ASSERT_TRUE(bundle.open(builtBundle())) << bundle.getError();
        EXPECT_TRUE(mapsFile(library));
        hostsdk::HostProcess* process = bundle.getModule()->CreateProcess(cDuskvaleType, 0);
        ASSERT_NE(nullptr, process) << bundle.getModule()->GetLastError();
        int32_t width = 0, height = 0;
        ASSERT_EQ(0, process->GetViewSize(&width, &height));
        const Window window = XCreateSimpleWindow(
            connection, DefaultRootWindow(connection), 0, 0, unsigned(width), unsigned(height), 0,
            0, BlackPixel(connection, DefaultScreen(connection)));
        XStoreName(connection, window, cTitle);
        XMapWindow(connection, window);
        XSync(connection, False);
        OpaqueWindowPtr record;
        record.nativeWindow = window;
        record.displayName = server.name().c_str();
        OpaqueGrafPtr port{&record};
        ASSERT_EQ(0, process->OpenView(&port)) << process->GetLastError();
        hostsdk::ViewEvents* events = record.events;
        ASSERT_NE(nullptr, events);
        // Its window shows inside the host's.
        unsigned long view = 0;
        for (int i = 0; i < cMostRounds && !(view = editorViewWindow(connection, window)); ++i)
            EXPECT_EQ(0, dispatchOnce(events)) << events->GetLastError();
        EXPECT_NE(0u, view) << "the editor's window never showed";
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(0, dispatchOnce(events)) << events->GetLastError();
        if (row.way == UnloadCase::loseConnection) {
            XKillClient(connection, view);
            XSync(connection, False);
            int32_t result = 0;
            for (int i = 0; i < cMostRounds && result == 0; ++i)
                result = dispatchOnce(events);
            EXPECT_EQ(cPlugInErrDisplayLost, result) << events->GetLastError();
        } else if (row.way == UnloadCase::dialog) {
            pickFromThePresetMenu(events);
        }
        EXPECT_EQ(0, process->CloseView()) << process->GetLastError();
        process->Release();
        bundle.close();
        XDestroyWindow(connection, window);
        XSync(connection, False);
    }

    // The menu is a modal loop of the editor, and the dialog another, each inside one Dispatch:
    // the clicks come from a connection and thread of their own while the host dispatches.
    void pickFromThePresetMenu(hostsdk::ViewEvents* events) {
        std::atomic<bool> picked{false};
        std::thread clicker([&] {
            if (Display* display = XOpenDisplay(server.name().c_str())) {
                ShownWindow shown;
                if (waitForEditorWindow(display, cTitle, shown))
                    picked.store(pickPresetMenuItem(display, shown, PresetMenuItem::changeFolder));
                XCloseDisplay(display);
            }
        });
        // The dialog has come and gone once a round that began after its start has returned.
        bool started = false;
        for (int i = 0; i < cMostRounds && !started; ++i) {
            started = !zenity.starts().empty();
            EXPECT_EQ(0, dispatchOnce(events)) << events->GetLastError();
        }
        clicker.join();
        EXPECT_TRUE(picked.load()) << "the preset menu never showed";
        ASSERT_EQ(1u, zenity.starts().size()) << "the folder dialog never showed";
        EXPECT_EQ(0u, zenity.starts()[0].find("--file-selection --directory"))
            << zenity.starts()[0];
    }

    TemporaryHome home;
    std::string chosen = home.path("chosen");
    StandInZenity zenity{home.path("dialog"), chosen};
    OwnXServer server;
    Display* host = nullptr;
    const std::string library = hostsdk::HostBundle::getLibraryPath(builtBundle());
};

TEST_P(BundleUnload, LeavesTheHostsProcessAsItFoundIt) {
    XErrorHandler previous = XSetErrorHandler(&hostError);
    XIOErrorHandler previousIO = XSetIOErrorHandler(&hostIOError);
    const int threads = threadCount();
    runSession(GetParam(), host);
    EXPECT_EQ(&hostError, XSetErrorHandler(previous));
    EXPECT_EQ(&hostIOError, XSetIOErrorHandler(previousIO));
    EXPECT_EQ(threads, threadCount()) << "a thread of the plug-in is left";
    EXPECT_FALSE(mapsFile(library)) << "the library is still loaded";
}

// In a child of the test's process (forked as it stands, no other thread running) with a host
// connection of its own: once the bundle is unloaded, another client closes that connection,
// and the host's next request finds it gone.
TEST_P(BundleUnload, AnIOErrorAfterTheUnloadEndsTheHostThroughItsOwnHandler) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            XSetErrorHandler(&hostError);
            XSetIOErrorHandler(&hostIOError);
            Display* own = openHost();
            Display* other = openHost();
            if (own && other) {
                runSession(GetParam(), own);
                const Window window =
                    XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 1, 1, 0, 0, 0);
                XSync(own, False);
                endOnIOError.store(!HasFailure());
                XKillClient(other, window);
                XSync(other, False);
                XSync(own, False);
            }
            _exit(1); // the session failed, or the connection was not found gone
        },
        ::testing::ExitedWithCode(cEndedByTheHost), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, BundleUnload,
                         ::testing::Values(UnloadCase{"Dispatched", UnloadCase::dispatch},
                                           UnloadCase{"AfterItsConnectionWasKilled",
                                                      UnloadCase::loseConnection},
                                           UnloadCase{"AfterAFolderDialog", UnloadCase::dialog}),
                         RowName());

} // namespace
