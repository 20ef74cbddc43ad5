// The fuzz targets build the adapter without a GUI toolkit: its view opens no editor.

#include "host/rtas/DigiPluginAdapter.h"
#include "host/rtas/ViewBackend.h"

ComponentResult DigiPluginAdapter::ChooseControl(Point, long* control) {
    if (control)
        *control = 0;
    return noErr;
}

void DigiPluginAdapter::SetViewPort(GrafPtr port) {
    viewPort = port;
    CEffectProcessMIDI::SetViewPort(port);
}

void DigiPluginAdapter::closeEditor() {}

void DigiPluginAdapter::drawView(const Rect&) {}

// Never called: no editor is made.
void DigiPluginAdapter::EditorDeleter::operator()(GenericPluginInterface*) const {}
