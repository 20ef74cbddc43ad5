#pragma once

#include "hostsdk/plugin/PlugInViews.h"

class DigiPluginAdapter;

// The custom view the host library makes for the plug-in's editor item; it draws the open
// editor into the host window.
class DigiViewAdapter : public CCustomView {
public:
    // The library deletes the view when it likes: its adapter forgets it.
    ~DigiViewAdapter() override;
    void DrawContents(Rect* rect) override;
    void setPluginAdapter(DigiPluginAdapter* adapter) { pluginAdapter = adapter; }
    DigiPluginAdapter* getPluginAdapter() const { return pluginAdapter; }

private:
    DigiPluginAdapter* pluginAdapter = nullptr;
};

// The view procedure: a new view without an adapter.
CPlugInView* createDigiViewAdapter();
