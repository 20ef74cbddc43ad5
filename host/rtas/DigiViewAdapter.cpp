/*
 * Builds the editor's view and keeps it linked with its adapter. CreateCPlugInView names a custom
 * item, the library makes the DigiViewAdapter for it, and the two then hold plain pointers to each
 * other. Drawing goes from the view to the adapter, and the view's destructor clears the adapter's
 * pointer.
 */
#include "host/rtas/DigiViewAdapter.h"

#include "foundation/VersionInfo.h"
#include "host/rtas/DigiPluginAdapter.h"
#include "host/rtas/DigiPluginGroup.h"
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
    // Stays null if the item did not become a DigiViewAdapter. The adapter is set afterwards
    // because the view procedure takes no arguments.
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

void DigiPluginAdapter::viewDeleted(DigiViewAdapter* deleted) {
    // Deleting an older view must not clear the pointer to a newer one.
    if (view == deleted)
        view = nullptr;
}
