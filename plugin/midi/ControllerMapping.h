#pragma once

#include <atomic>
#include <string>

class BinaryDataReader;

// The process-wide MIDI learn map: which parameter each controller 0..126 drives, -1 for none.
// A parameter has at most one controller and a controller at most one parameter.
//
// Each entry is one word read and written whole: learning and delivery on the audio thread,
// the editor's clear, revert, load and save on the main thread, without a lock.
class ControllerMapping {
public:
    static constexpr int cNumControllers = 127;
    static constexpr const char* cFileTag = "QMCM";
    static constexpr int cFileVersion = 1;

    ControllerMapping(); // every controller unconnected
    ControllerMapping(const ControllerMapping&) = delete;
    ControllerMapping& operator=(const ControllerMapping&) = delete;

    // -1 for an unconnected controller or a number outside 0..126.
    int getParameterIndex(int controller) const;
    // The lowest controller that drives the parameter, or -1.
    int getControllerNumber(int parameterIndex) const;
    // The parameter leaves the controller it had; then the controller drives the parameter.
    void setConnection(int controller, int parameterIndex);
    void removeConnection(int controller);
    void reset();

    // "QMCM", version 1, then the 127 entries as int32. The file is replaced whole or not at
    // all; false when it could not be written.
    bool saveToFile(const std::string& path) const;
    // Reads all 127 entries first and takes them only when the data is complete, so a wrong
    // tag or a file cut short leaves the map as it was. Entries below -1 and a second
    // controller for one parameter read as unconnected. The version is not examined.
    bool loadFromBinaryData(BinaryDataReader* reader);
    bool loadFromFile(const std::string& path);
    // Throws EResource when the bundle has no such resource.
    bool loadFromResource(const std::string& name);

private:
    std::atomic<int> connections[cNumControllers];
};
