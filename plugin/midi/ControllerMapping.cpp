/*
 * Keeps a table from controller number to parameter index and moves it to and from a tagged binary
 * form. Finding a controller's parameter is a direct index; finding a parameter's controller scans
 * the table. A parameter keeps at most one controller because setConnection frees the old one
 * first and loading drops repeats. The atomics are relaxed, so an entry is read whole, but a
 * reader may see a change of several entries half done.
 */
#include "plugin/midi/ControllerMapping.h"

#include "foundation/BinaryData.h"

ControllerMapping::ControllerMapping() {
    reset();
}

int ControllerMapping::getParameterIndex(int controller) const {
    if (controller < 0 || controller >= cNumControllers)
        return -1;
    return connections[controller].load(std::memory_order_relaxed);
}

int ControllerMapping::getControllerNumber(int parameterIndex) const {
    // Unconnected entries hold -1, so a search for -1 would report the first free controller as
    // connected.
    if (parameterIndex < 0)
        return -1;
    for (int c = 0; c < cNumControllers; ++c) {
        if (connections[c].load(std::memory_order_relaxed) == parameterIndex)
            return c;
    }
    return -1;
}

void ControllerMapping::setConnection(int controller, int parameterIndex) {
    if (controller < 0 || controller >= cNumControllers)
        return;
    // A negative index disconnects the controller, and the search below then finds nothing to
    // free.
    if (parameterIndex < 0)
        parameterIndex = -1;
    // Moving parameter 5 from controller 20 to 74 sets entry 20 to -1 and then entry 74 to 5,
    // replacing whatever 74 drove.
    int previous = getControllerNumber(parameterIndex);
    if (previous >= 0)
        connections[previous].store(-1, std::memory_order_relaxed);
    connections[controller].store(parameterIndex, std::memory_order_relaxed);
}

void ControllerMapping::removeConnection(int controller) {
    if (controller >= 0 && controller < cNumControllers)
        connections[controller].store(-1, std::memory_order_relaxed);
}

void ControllerMapping::reset() {
    for (std::atomic<int>& entry : connections)
        entry.store(-1, std::memory_order_relaxed);
}

bool ControllerMapping::saveToFile(const std::string& path) const {
    BinaryFileWriter writer(path);
    writer.writeHeader(cFileTag, cFileVersion);
    for (const std::atomic<int>& entry : connections)
        writer.writeInt(entry.load(std::memory_order_relaxed));
    return writer.commit();
}

bool ControllerMapping::loadFromBinaryData(BinaryDataReader* reader) {
    // A map of another version may lay its entries out differently: refused like a wrong tag.
    if (!reader->headerValid(cFileTag) || reader->getVersion() != cFileVersion)
        return false;
    int loaded[cNumControllers];
    for (int& entry : loaded)
        entry = reader->readInt();
    if (!reader->good())
        return false;
    // The lowest controller keeps a repeated parameter: entries 7, -3, 7 become 7, -1, -1. This
    // runs on the local copy, so the live table receives only entries that already keep the rule.
    for (int c = 0; c < cNumControllers; ++c) {
        if (loaded[c] < 0) {
            loaded[c] = -1;
            continue;
        }
        for (int earlier = 0; earlier < c; ++earlier) {
            if (loaded[earlier] == loaded[c]) {
                loaded[c] = -1;
                break;
            }
        }
    }
    for (int c = 0; c < cNumControllers; ++c)
        connections[c].store(loaded[c], std::memory_order_relaxed);
    return true;
}

bool ControllerMapping::loadFromFile(const std::string& path) {
    BinaryFileReader reader(path);
    return loadFromBinaryData(&reader);
}

bool ControllerMapping::loadFromResource(const std::string& name) {
    BinaryResourceReader reader(name);
    return loadFromBinaryData(&reader);
}
