/*
 * Keeps the views a plug-in's editor is made of and links its event source to the host's window.
 * View procedures are registered by name in one table; AddView2 reads the name from an item text,
 * looks up the procedure and keeps the view it makes. An event source is wrapped in a guarded
 * adapter stored on the window, so exceptions from its handlers become result codes.
 */
#include "hostsdk/plugin/PlugInViews.h"

#include "hostsdk/HostInterface.h"
#include "hostsdk/plugin/HostCalls.h"

#include <map>

namespace {

// Built on first use, so a registration made while other static objects are still being
// constructed finds a working table.
std::map<std::string, CCustomView::ViewProc>& viewProcs() {
    static std::map<std::string, CCustomView::ViewProc> procs;
    return procs;
}

// The view name of an item text "!name[...]"; empty when the text has another form.
std::string itemViewName(const std::string& item) {
    if (item.size() < 2 || item[0] != '!')
        return "";
    size_t bracket = item.find('[');
    if (bracket == std::string::npos || item.back() != ']')
        return "";
    // For "!Main[('NoID')]" the bracket is at 5, so 4 characters from position 1 give "Main". With
    // nothing between "!" and "[" the name is empty, which AddView2 treats as no view.
    return item.substr(1, bracket - 1);
}

// The host's side of a registered source: every call inside the guard.
class GuardedViewEvents final : public hostsdk::ViewEvents {
public:
    explicit GuardedViewEvents(CViewEventSource* source) : source(source) {}
    ~GuardedViewEvents() override = default;

    const char* GetLastError() override { return error.get(); }

    int32_t GetDescriptor() override {
        return guardedOrNone([](CViewEventSource& s) { return s.GetDescriptor(); });
    }
    int32_t GetTimeout() override {
        return guardedOrNone([](CViewEventSource& s) { return s.GetTimeout(); });
    }

    int32_t Dispatch() override {
        return guard(error, [&] {
            // A lost display comes back as a code and not as an exception, so its text has to be
            // set here.
            const ComponentResult result = source->Dispatch();
            if (result == cPlugInErrDisplayLost)
                error.set("The connection to the X display was lost");
            return result;
        });
    }

    int32_t Mouse(int32_t action, int32_t x, int32_t y, int32_t modifiers) override {
        return guard(error, [&] {
            // Point takes the vertical coordinate first, hence y before x.
            return source->Mouse(action, Point{int16_t(y), int16_t(x)}, modifiers);
        });
    }

    int32_t AdvanceClock(int32_t milliseconds) override {
        return guard(error, [&] { return source->AdvanceClock(milliseconds); });
    }

    // Not owned; public so that UnregisterViewEventSource can tell whose adapter it has found.
    CViewEventSource* const source;

private:
    // The source's answer, or -1 (none) when it fails.
    template <class Ask> int32_t guardedOrNone(Ask ask) {
        // Stays -1 when the source throws, because the assignment is then never reached.
        int answer = -1;
        guard(error, [&] {
            answer = ask(*source);
            return noErr;
        });
        return answer;
    }

    hostsdk::ErrorText error;
};

} // namespace

ComponentResult CViewEventSource::Mouse(int, Point, int) {
    return cPlugInErrNoView;
}

ComponentResult CViewEventSource::AdvanceClock(int) {
    return cPlugInErrNoView;
}

void RegisterViewEventSource(WindowRef window, CViewEventSource* source) {
    if (!window || !source)
        return;
    // The new adapter is allocated before the old one is deleted, so a failed allocation leaves
    // the window as it was. The cast relies on window->events holding nothing but adapters made
    // here.
    auto* events = new GuardedViewEvents(source);
    delete static_cast<GuardedViewEvents*>(window->events);
    window->events = events;
}

void UnregisterViewEventSource(WindowRef window, CViewEventSource* source) {
    auto* events = window ? static_cast<GuardedViewEvents*>(window->events) : nullptr;
    // A source that has since been replaced must not take its successor off the window.
    if (!events || events->source != source)
        return;
    window->events = nullptr;
    delete events;
}

// The views draw in the order they were added and share one Rect, so a change one makes to it
// reaches the next.
void CNoResourceView::DrawContents(Rect* rect) {
    for (const auto& view : views)
        view->DrawContents(rect);
}

void CPlugInView::SetPosition(long newX, long newY) {
    x = newX;
    y = newY;
}

void CPlugInView::SetSize(long newWidth, long newHeight) {
    width = newWidth;
    height = newHeight;
}

void CCustomView::AddNewViewProc(char* name, ViewProc proc) {
    if (name && proc)
        viewProcs()[name] = proc;
}

CCustomView::ViewProc CCustomView::FindViewProc(const std::string& name) {
    auto found = viewProcs().find(name);
    return found == viewProcs().end() ? nullptr : found->second;
}

CPlugInView* CNoResourceView::AddView2(const char* item, long x, long y, long width, long height,
                                       unsigned char) {
    std::string name = itemViewName(item ? item : "");
    CCustomView::ViewProc proc = name.empty() ? nullptr : CCustomView::FindViewProc(name);
    CPlugInView* view = proc ? proc() : nullptr;
    if (!view)
        return nullptr;
    // From here the list owns the view; the caller's pointer is only borrowed.
    views.emplace_back(view);
    view->SetPosition(x, y);
    view->SetSize(width, height);
    return view;
}
