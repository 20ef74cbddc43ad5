// The adapter's side of the editor view: the editor opened on the host's port and closed, its
// picture drawn into the port and the control under a point.

#include "editor/PluginInterfaceFactory.h"
#include "engine/DuskvalePlugin.h"
#include "host/rtas/DigiPluginAdapter.h"
#include "host/rtas/ViewBackend.h"

void DigiPluginAdapter::EditorDeleter::operator()(GenericPluginInterface* deleted) const {
    delete deleted;
}

ComponentResult DigiPluginAdapter::ChooseControl(Point where, long* control) {
    if (!control)
        return noErr;
    *control = 0;
    if (editor) {
        int index = editor->getParameterIndexAtPos(gui::Point(where.h, where.v));
        if (index >= 0)
            *control = parameterIndexToControlIndex(index);
    }
    return noErr;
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
    backend->editorOpened();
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
