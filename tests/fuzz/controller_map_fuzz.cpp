// libFuzzer target: any bytes as a MIDI controller map (".qmm"). A refused file leaves the map
// as it was; a taken one has at most one controller per parameter and no entry below -1.

#include "foundation/BinaryData.h"
#include "fuzz/support/FuzzHome.h"
#include "plugin/midi/ControllerMapping.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ControllerMapping map;
    map.setConnection(7, 3);
    BinaryDataReader reader(
        new std::istringstream(std::string(reinterpret_cast<const char*>(data), size)));
    if (!map.loadFromBinaryData(&reader)) {
        if (map.getParameterIndex(7) != 3)
            fuzz::fail("a refused map changed the map");
        return 0;
    }
    std::set<int> parameters;
    for (int c = 0; c < ControllerMapping::cNumControllers; ++c) {
        int p = map.getParameterIndex(c);
        if (p < -1)
            fuzz::fail("an entry below -1");
        if (p >= 0 && (!parameters.insert(p).second || map.getControllerNumber(p) > c))
            fuzz::fail("two controllers for one parameter");
    }
    return 0;
}
