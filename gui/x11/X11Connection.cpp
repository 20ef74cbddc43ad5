#include "gui/x11/X11Connection.h"

#include "foundation/LeakChecks.h"

#include <X11/keysym.h>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "gui/x11/X11Bitmap.h"

namespace gui {

namespace {

// Counted from the handler of any thread's trap.
std::atomic<int> trappedErrors{0};

int countError(Display*, XErrorEvent*) {
    ++trappedErrors;
    return 0;
}

int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int widthOf(unsigned long mask) {
    int bits = 0;
    for (mask >>= shiftOf(mask); mask & 1; mask >>= 1)
        ++bits;
    return bits;
}

// An 8-bit channel scaled into the bits of a mask.
unsigned long channelBits(unsigned char value, unsigned long mask) {
    const int bits = widthOf(mask);
    if (bits == 0)
        return 0;
    const unsigned long scaled =
        bits >= 8 ? (unsigned long)value << (bits - 8) : (unsigned long)value >> (8 - bits);
    return (scaled << shiftOf(mask)) & mask;
}

// The process's Xlib handlers are the host's: one of ours stands in only for the span of a call of
// ours, also where such spans overlap (two views opened at once on two threads, or a trap inside a
// trap). The first span to begin keeps the handler it finds, which is never ours; the last to end
// gives it back, and only while ours is still the one set, so that one the host set meanwhile
// stays.
template <class Handler, Handler (*set)(Handler)> struct HandlerSpans {
    static inline std::mutex mutex;
    static inline int spans = 0;
    static inline std::atomic<Handler> found{nullptr};

    static void begin(Handler ours) {
        std::lock_guard<std::mutex> lock(mutex);
        if (spans++ == 0)
            if (const Handler previous = set(ours); previous != ours)
                found.store(previous);
    }

    static void end(Handler ours) {
        std::lock_guard<std::mutex> lock(mutex);
        if (--spans == 0)
            if (const Handler current = set(found.load()); current != ours)
                set(current);
    }
};

using ErrorHandlerSpans = HandlerSpans<XErrorHandler, &XSetErrorHandler>;
using IOErrorHandlerSpans = HandlerSpans<XIOErrorHandler, &XSetIOErrorHandler>;

// A server that goes away while XOpenDisplay waits for its answers makes Xlib call the process's
// I/O error handler and then end the process, before the display is ours to give an exit handler
// of our own. For the span of the opening, a handler of ours jumps back out of Xlib on the
// opening thread, leaving the half-made display as it is (closing it would talk to the server
// again) but for its socket; any other thread's error goes to the handler found.
thread_local std::jmp_buf* openingLost = nullptr;
thread_local int openingSocket = -1;

int leaveOpening(Display* display) {
    if (openingLost) {
        openingSocket = ConnectionNumber(display);
        std::longjmp(*openingLost, 1);
    }
    return IOErrorHandlerSpans::found.load()(display);
}

// A server that hangs up during the setup raises SIGPIPE on the writing thread: held back there
// for the span of the opening, and one that it raised taken back, so the write fails instead of
// ending a host that leaves SIGPIPE at its default.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &found);
        sigset_t pending;
        wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
    }
    ~PipeSignalHeld() {
        sigset_t pending;
        if (!wasPending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
            const timespec now{0, 0};
            sigtimedwait(&pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &found, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe;
    sigset_t found;
    bool wasPending = false;
};

// As long as it takes, as the host asks for it: the host has opened the display already.
Display* openDisplay(const std::string& name) {
    Display* volatile display = nullptr;
    {
        const PipeSignalHeld held;
        IOErrorHandlerSpans::begin(&leaveOpening);
        std::jmp_buf lost;
        pauseLeakChecks(true);
        if (setjmp(lost) == 0) {
            openingLost = &lost;
            display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
        }
        openingLost = nullptr;
        pauseLeakChecks(false);
        IOErrorHandlerSpans::end(&leaveOpening);
        if (openingSocket >= 0)
            close(openingSocket);
        openingSocket = -1;
    }
    if (!display)
        throw std::runtime_error("cannot open the X display \"" +
                                 (name.empty() ? std::string(XDisplayName(nullptr)) : name) + "\"");
    return display;
}

} // namespace

X11Connection::X11Connection(const std::string& displayName)
    : display(openDisplay(displayName)), screen(DefaultScreen(display)),
      rootWindow(RootWindow(display, screen)) {
    // Instead of Xlib's exit: the host's loop hears of it through the interface.
    XSetIOErrorExitHandler(display, &X11Connection::connectionLost, this);
    // One round trip for all the atoms.
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_POPUP_MENU"};
    Atom atoms[5] = {};
    XInternAtoms(display, const_cast<char**>(names), 5, False, atoms);
    wmProtocols = atoms[0];
    wmDeleteWindow = atoms[1];
    wmWindowType = atoms[2];
    wmWindowTypeDialog = atoms[3];
    wmWindowTypePopupMenu = atoms[4];
    if (!lost)
        findModifierMasks();
}

void X11Connection::connectionLost(Display*, void* connection) {
    static_cast<X11Connection*>(connection)->lost = true;
}

X11Connection::~X11Connection() {
    XCloseDisplay(display);
}

// Alt and Super sit on whichever modifier the keyboard map gives them; Mod1 and Mod4 by default.
void X11Connection::findModifierMasks() {
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return;
    // The first look-up asks the server for the keyboard map.
    const KeyCode alt = lost ? 0 : XKeysymToKeycode(display, XK_Alt_L);
    const KeyCode super = lost ? 0 : XKeysymToKeycode(display, XK_Super_L);
    for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier)
        for (int k = 0; k < map->max_keypermod; ++k) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + k];
            if (code == 0)
                continue;
            if (code == alt)
                altMask = 1u << modifier;
            if (code == super)
                superMask = 1u << modifier;
        }
    XFreeModifiermap(map);
}

Rect X11Connection::getScreenRect() const {
    return Rect(DisplayWidth(display, screen), DisplayHeight(display, screen));
}

X11Visual X11Connection::describeVisual(Window window) const {
    X11Visual v;
    XWindowAttributes attributes;
    if (lost || !XGetWindowAttributes(display, window, &attributes))
        return v;
    v.visual = attributes.visual;
    v.depth = attributes.depth;
    v.redMask = attributes.visual->red_mask;
    v.greenMask = attributes.visual->green_mask;
    v.blueMask = attributes.visual->blue_mask;
    int count = 0;
    int bitsPerPixel = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == v.depth)
                bitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
    }
    v.direct = v.depth == 24 && bitsPerPixel == 32 && v.redMask == 0xff0000 &&
               v.greenMask == 0x00ff00 && v.blueMask == 0x0000ff;
    return v;
}

void X11Connection::putImage(Window window, GC gc, const X11Visual& visual, const X11Bitmap& bitmap,
                             const Rect& area, const Point& at) const {
    const Rect r = intersection(area, bitmap.getRect());
    if (r.isEmpty() || !visual.visual || lost)
        return;
    if (visual.direct) {
        // The bitmap's own memory: its pixels are already b, g, r, x in a 32-bit little-endian
        // word, and the fourth byte lies outside the visual's depth.
        XImage* image = XCreateImage(
            display, visual.visual, unsigned(visual.depth), ZPixmap, 0,
            reinterpret_cast<char*>(const_cast<Bitmap::Pixel*>(bitmap.getPixels())),
            unsigned(bitmap.getWidth()), unsigned(bitmap.getHeight()), 32, bitmap.getWidth() * 4);
        if (!image)
            return;
        image->byte_order = LSBFirst;
        XPutImage(display, window, gc, image, r.left, r.top, r.left + at.x, r.top + at.y,
                  unsigned(r.getWidth()), unsigned(r.getHeight()));
        image->data = nullptr; // not ours to free
        XDestroyImage(image);
        return;
    }
    // Any other true-colour visual: each pixel composed from the masks, with every bit outside
    // them set, so a visual with alpha sees the pixels opaque.
    XImage* image = XCreateImage(display, visual.visual, unsigned(visual.depth), ZPixmap, 0,
                                 nullptr, unsigned(r.getWidth()), unsigned(r.getHeight()), 32, 0);
    if (!image)
        return;
    std::vector<char> data(size_t(image->bytes_per_line) * size_t(r.getHeight()));
    image->data = data.data();
    const unsigned long all =
        visual.depth >= int(sizeof(unsigned long) * 8) ? ~0ul : (1ul << visual.depth) - 1;
    const unsigned long rest = all & ~(visual.redMask | visual.greenMask | visual.blueMask);
    const Bitmap::Pixel* pixels = bitmap.getPixels();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const Bitmap::Pixel& p = pixels[size_t(y) * size_t(bitmap.getWidth()) + size_t(x)];
            XPutPixel(image, x - r.left, y - r.top,
                      channelBits(p.bytes[2], visual.redMask) |
                          channelBits(p.bytes[1], visual.greenMask) |
                          channelBits(p.bytes[0], visual.blueMask) | rest);
        }
    XPutImage(display, window, gc, image, 0, 0, r.left + at.x, r.top + at.y, unsigned(r.getWidth()),
              unsigned(r.getHeight()));
    image->data = nullptr;
    XDestroyImage(image);
}

X11ErrorTrap::X11ErrorTrap(const X11Connection& connection)
    : connection(connection), errorsBefore(0) {
    sync();
    errorsBefore = trappedErrors;
    ErrorHandlerSpans::begin(&countError);
}

X11ErrorTrap::~X11ErrorTrap() {
    sync();
    ErrorHandlerSpans::end(&countError);
}

bool X11ErrorTrap::failed() {
    sync();
    return trappedErrors != errorsBefore;
}

void X11ErrorTrap::sync() {
    if (!connection.isLost())
        XSync(connection.display, False);
}

int64_t monotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace gui
