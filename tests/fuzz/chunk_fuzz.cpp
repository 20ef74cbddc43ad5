// libFuzzer target: any bytes as a saved-state chunk handed back by the host when it restores a
// project: the preset-name chunk ("QMPr"), the library's controls chunk ("elck") and the MIDI
// chunk, the first byte choosing which. A refused chunk is an error code, never a crash; after
// any chunk the controls are within their limits and the process renders finite audio.

#include "fuzz/support/FuzzHome.h"
#include "fuzz/support/FuzzSession.h"
#include "host/rtas/DigiPluginAdapter.h"
#include "hostsdk/plugin/EffectProcess.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static fuzz::Session session;
    hostsdk::HostProcess& host = session.host();
    const uint32_t ids[] = {DigiPluginAdapter::cPresetNameChunkID, cControlsChunkID, cMidiChunkID,
                            fourCharCode("xxxx")};
    const uint32_t id = ids[data[0] % 4];
    host.SetChunk(id, data + 1, int32_t(size - 1));
    session.checkParameters();
    session.renderAndCheck(128);
    // What the process saves after any restore is whole again.
    for (int32_t i = 0; i < host.GetNumChunks(); ++i) {
        uint32_t saved = host.GetChunkID(i);
        int32_t chunkSize = 0;
        if (host.GetChunkSize(saved, &chunkSize) != 0 || chunkSize < 0)
            fuzz::fail("no size for a declared chunk");
        std::vector<unsigned char> bytes(static_cast<size_t>(chunkSize));
        int32_t written = 0;
        if (host.GetChunk(saved, bytes.data(), chunkSize, &written) != 0 || written != chunkSize)
            fuzz::fail("a declared chunk could not be saved");
    }
    for (int32_t control = 1; control <= host.GetNumControls(); ++control) {
        hostsdk::ControlInfo info{};
        int32_t value = 0;
        if (host.GetControlInfo(control, &info) != 0 || host.GetControlValue(control, &value) != 0)
            fuzz::fail("a control without info or value");
    }
    return 0;
}
