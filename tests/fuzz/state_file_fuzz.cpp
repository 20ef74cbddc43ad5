// libFuzzer target: any bytes as a state file handed to plughost --state-in, restored into a
// running process. A file that is no state file, restores nothing or holds a chunk the process
// refuses is an error; after any file the controls are within their limits and the process
// renders finite audio.

#include "fuzz/support/FuzzHome.h"
#include "fuzz/support/FuzzSession.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/readers/StateFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Session session;
    try {
        plughost::restoreState(&session.host(), data, size);
    } catch (const plughost::HostError&) {
    }
    session.checkParameters();
    session.renderAndCheck(128);
    // What the process saves after any restore reads back as a state file.
    std::vector<uint8_t> saved = plughost::saveState(&session.host());
    if (plughost::parseStateFile(saved.data(), saved.size()).size() !=
        size_t(session.host().GetNumChunks()))
        fuzz::fail("a saved state that does not read back");
    return 0;
}
