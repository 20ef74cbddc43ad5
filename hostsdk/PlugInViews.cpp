/*
 * Builds a plug-in's custom views from item texts. Factories are registered by name in one table
 * shared by the whole process; AddView2 takes the name out of the text, calls the factory found
 * under it, keeps the view and places it. A name must therefore be registered before an item asks
 * for it.
 */
#include "hostsdk/PlugInViews.h"

#include <map>

namespace {

// Local to the function, so the table exists on first use, even during static initialisation.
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
    // "!Knob[3]" has its bracket at 5 and gives "Knob"; "![3]" gives an empty name, which AddView2
    // refuses.
    return item.substr(1, bracket - 1);
}

} // namespace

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
    views.emplace_back(view);
    view->SetPosition(x, y);
    view->SetSize(width, height);
    return view;
}
