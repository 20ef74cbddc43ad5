#pragma once

#include "editor/GenericPluginInterface.h"
#include "hostsdk/plugin/EffectProcess.h"
#include "plugin/GenericPlugin.h"

#include <atomic>
#include <memory>

class DigiViewAdapter;
class ViewBackend;

// One plug-in instance in the host: it owns the engine, turns the master bypass and every
// engine parameter into host controls and passes values both ways: the host's through
// UpdateControlValueInAlgorithm to the parameters, the engine's and the editor's through the
// host's controls.
//
// Host controls are numbered from 1: control 1 is the master bypass, control n + 2 is engine
// parameter n.
class DigiPluginAdapter : public GenericPlugin::Adapter,
                          public GenericPluginInterface::InterfaceListener,
                          public virtual CEffectProcessMIDI {
public:
    static constexpr OSType cPresetNameChunkID = fourCharCode("QMPr");
    static constexpr long cPresetNameBytes = 64;
    static constexpr OSType cBypassControlID = fourCharCode("bypa");
    static constexpr long cBypassControl = 1;

    DigiPluginAdapter();
    ~DigiPluginAdapter() override;

    // From the engine: a parameter was set directly (preset, MIDI, modulation editor); -1 for
    // every parameter.
    void pluginParameterChange(int index) override;
    void pluginPresetChange() override {}

    ComponentResult ChooseControl(Point where, long* control) override;
    CPlugInView* CreateCPlugInView() override;
    ComponentResult GetChunk(OSType chunkID, SFicPlugInChunk* chunk) override;
    // The shared preset store's programs, from the table program changes read.
    ComponentResult GetProgramList(ProgramListing* listing) override;
    ComponentResult GetProgram(long number, ProgramListEntry* entry) override;
    void GetViewRect(Rect* rect) override;
    ComponentResult SetChunk(OSType chunkID, SFicPlugInChunk* chunk) override;
    ComponentResult SetSampleRate(long rate) override;
    void SetViewPort(GrafPtr port) override;
    void UpdateControlValueInAlgorithm(long control) override;

    // From the editor: a user gesture on parameter `index` (its start and end) and the value
    // it sets, in the parameter's own units. The parameter changes only when the host applies
    // the control value. Indices that name no parameter are ignored.
    void controlChange(int index, float value) override;
    void endControlChange(int index) override;
    void startControlChange(int index) override;

    void EffectInit() override;

    static int parameterIndexToControlIndex(int index) { return index + 2; }
    static int controlIndexToParameterIndex(int control) { return control - 2; }

    GenericPlugin* getPlugin() const { return plugin.get(); }
    bool isBypassed() const { return bypass.load(); }
    GenericPluginInterface* getEditor() const { return editor.get(); }
    gui::UserInterface* getUserInterface() const { return userInterface; }
    DigiViewAdapter* getView() const { return view; }

    // The view draws the editor's picture inside rect (window coordinates), clipped to the
    // editor; nothing while no editor is open.
    void drawView(const Rect& rect);
    // The view is going: the adapter forgets it.
    void viewDeleted(DigiViewAdapter* deleted);

protected:
    // At the start of every render call, on the audio thread: takes over the sample rate the
    // host set, performs the reset that a bypass update left and tells whether the block is
    // bypassed.
    bool beginRenderBlock();

private:
    AbstractPluginParameter* findParameter(int index) const;
    void openEditor(GrafPtr port);
    void closeEditor();

    // The master bypass as the host last set it. Written on the thread of the control update,
    // read by the render call.
    std::atomic<bool> bypass{false};
    // An update that found the bypass on asks for a reset; the render call performs it before
    // its next block, so the reset never runs while the audio thread is inside a block.
    std::atomic<bool> resetPending{false};
    // A sample rate the host set and the render call has not yet taken over (0: none). The
    // engine's environment is read throughout a block, so only the audio thread writes it.
    std::atomic<float> pendingSampleRate{0.0f};
    GrafPtr viewPort = nullptr;
    std::unique_ptr<GenericPlugin> plugin;
    DigiViewAdapter* view = nullptr; // owned by the host's view
    // The open editor's backend and the window it registered its events on; the editor owns
    // the backend's user interface, so the editor goes after the backend is unregistered and
    // before the backend.
    std::unique_ptr<ViewBackend> backend;
    WindowRef backendWindow = nullptr;
    // Deletes an editor where the editor's code is linked (the fuzz build links none).
    struct EditorDeleter {
        void operator()(GenericPluginInterface* deleted) const;
    };
    std::unique_ptr<GenericPluginInterface, EditorDeleter> editor;
    gui::UserInterface* userInterface = nullptr; // owned by the editor
};
