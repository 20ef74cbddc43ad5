#include "host/rtas/DigiViewAdapter.h"

#include "editor/PluginInterfaceFactory.h"
#include "engine/DuskvalePlugin.h"
#include "foundation/VersionInfo.h"
#include "host/rtas/DigiPluginAdapter.h"
#include "host/rtas/DigiPluginGroup.h"
#include "host/rtas/ViewBackend.h"
#include "plugin/GenericPlugin.h"

#include <memory>

DigiViewAdapter::~DigiViewAdapter() {
    if (pluginAdapter)
        pluginAdapter->viewDeleted(this);
}

void DigiViewAdapter::DrawContents(Rect* rect) {
    if (pluginAdapter && rect)
        pluginAdapter->drawView(*rect);
}

CPlugInView* createDigiViewAdapter() {
    return new DigiViewAdapter();
}

// A view without resources, the size of the engine's editor, holding one custom item that the
// library turns into a DigiViewAdapter through the procedure the group registered.
CPlugInView* DigiPluginAdapter::CreateCPlugInView() {
    long width = getPlugin()->getInterfaceWidth();
    long height = getPlugin()->getInterfaceHeight();
    auto noResourceView = std::make_unique<CNoResourceView>();
    noResourceView->SetSize(width, height);
    std::string item =
        "!" + getPluginViewName(GenericPlugin::sVersionInfo->getShortProductName()) + "[('NoID')]";
    view = dynamic_cast<DigiViewAdapter*>(
        noResourceView->AddView2(item.c_str(), 0, 0, width, height, 0));
    if (view)
        view->setPluginAdapter(this);
    return noResourceView.release();
}

void DigiPluginAdapter::GetViewRect(Rect* rect) {
    if (!rect)
        return;
    rect->top = 0;
    rect->left = 0;
    rect->bottom = int16_t(getPlugin()->getInterfaceHeight());
    rect->right = int16_t(getPlugin()->getInterfaceWidth());
}

// A null port closes the editor; any other port opens a new one, closing the one still open.
// An editor that cannot open throws out of here and leaves nothing behind.
void DigiPluginAdapter::SetViewPort(GrafPtr port) {
    viewPort = port;
    CEffectProcessMIDI::SetViewPort(port);
    closeEditor();
    if (port)
        openEditor(port);
}

// Only the product's engine gets the product's editor: another engine (a test's) gets none.
void DigiPluginAdapter::openEditor(GrafPtr port) {
    WindowRef window = GetWindowFromPort(port);
    ControlRef root = nullptr;
    OSStatus status = GetRootControl(window, &root);
    if (status == errNoRootControl)
        status = CreateRootControl(window, &root);
    if (status != noErr || !root || !dynamic_cast<DuskvalePlugin*>(plugin.get()))
        return;
    std::unique_ptr<ViewBackend> made = ViewBackend::make(
        window, gui::Rect(0, 0, plugin->getInterfaceWidth(), plugin->getInterfaceHeight()));
    gui::UserInterface* ui = made->getUserInterface();
    // The editor owns the user interface from here on, even when it fails to open.
    editor.reset(createPluginInterfaceInstance(ui, plugin.get(), this));
    if (!editor)
        return;
    backend = std::move(made);
    userInterface = ui;
    backendWindow = window;
    RegisterViewEventSource(window, backend.get());
}

// The engine stops posting to the editor before a derived editor's destructor runs, since it
// posts from the audio thread.
void DigiPluginAdapter::closeEditor() {
    if (backend)
        UnregisterViewEventSource(backendWindow, backend.get());
    if (editor)
        plugin->setListener(nullptr);
    editor.reset();
    backend.reset();
    backendWindow = nullptr;
    userInterface = nullptr;
}

void DigiPluginAdapter::drawView(const Rect& rect) {
    if (!editor || !backend)
        return;
    const gui::Rect area =
        intersection(gui::Rect(rect.left, rect.top, rect.right, rect.bottom),
                     gui::Rect(0, 0, plugin->getInterfaceWidth(), plugin->getInterfaceHeight()));
    if (!area.isEmpty())
        backend->draw(area);
}

void DigiPluginAdapter::viewDeleted(DigiViewAdapter* deleted) {
    if (view == deleted)
        view = nullptr;
}
