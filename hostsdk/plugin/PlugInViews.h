#pragma once

// The views through which the host shows a plug-in's editor: a view without resources holding
// custom views that the plug-in's registered view procedures make.

#include "hostsdk/Carbon.h"
#include "hostsdk/PlugInTypes.h"

#include <memory>
#include <string>
#include <vector>

class CPlugInView {
public:
    CPlugInView() = default;
    CPlugInView(const CPlugInView&) = delete;
    CPlugInView& operator=(const CPlugInView&) = delete;
    virtual ~CPlugInView() = default;

    // Draws the part of the view inside rect (window coordinates).
    virtual void DrawContents(Rect*) {}

    void SetPosition(long x, long y);
    void SetSize(long width, long height);
    long GetX() const { return x; }
    long GetY() const { return y; }
    long GetWidth() const { return width; }
    long GetHeight() const { return height; }

private:
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
};

class CCustomView : public CPlugInView {
public:
    using ViewProc = CPlugInView* (*)();

    // Registers the procedure that makes the view of that name (the name is copied); a later
    // registration of the same name replaces the earlier one.
    static void AddNewViewProc(char* name, ViewProc proc);
    static ViewProc FindViewProc(const std::string& name); // null when none
};

class CNoResourceView : public CPlugInView {
public:
    // Each of its views draws its part of rect.
    void DrawContents(Rect* rect) override;

    // Makes the custom view an item text names, "!" + view name + "[('NoID')]", through its
    // registered procedure, places it at (x, y) with the given size and keeps it; null when
    // the text names no registered view or the procedure gives nothing.
    CPlugInView* AddView2(const char* item, long x, long y, long width, long height,
                          unsigned char flags);
    const std::vector<std::unique_ptr<CPlugInView>>& GetViews() const { return views; }

private:
    std::vector<std::unique_ptr<CPlugInView>> views;
};

// What a view's user interface offers the host's event loop. The plug-in derives from it and
// registers it on its window while the user interface exists; the host reaches it through the
// window's events, each call inside the library's guard.
class CViewEventSource {
public:
    CViewEventSource() = default;
    CViewEventSource(const CViewEventSource&) = delete;
    CViewEventSource& operator=(const CViewEventSource&) = delete;
    virtual ~CViewEventSource() = default;

    virtual int GetDescriptor() { return -1; }
    virtual int GetTimeout() { return -1; }
    // cPlugInErrDisplayLost once the view's connection to its display is lost.
    virtual ComponentResult Dispatch() { return noErr; }
    // Offscreen only: the default refuses (an on-screen view takes its events from the server).
    // action: hostsdk::ViewMouseAction; modifiers: hostsdk::ViewModifiers bits.
    virtual ComponentResult Mouse(int action, Point where, int modifiers);
    virtual ComponentResult AdvanceClock(int milliseconds);
};

// Puts the source on the window (replacing any earlier one); Unregister takes it off again when
// it is still the window's. The window must outlive the registration.
void RegisterViewEventSource(WindowRef window, CViewEventSource* source);
void UnregisterViewEventSource(WindowRef window, CViewEventSource* source);
