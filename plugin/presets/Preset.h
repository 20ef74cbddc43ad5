#pragma once

#include "plugin/presets/PresetValues.h"

#include <memory>
#include <string>

// One preset file of the store. Numbered with a bank and a program by its manager.
class Preset {
public:
    explicit Preset(const std::string& path);
    Preset(const Preset&) = delete;
    Preset& operator=(const Preset&) = delete;

    // Also makes the program name "(bank/program) name".
    void setBankAndProgram(int bank, int program);

    const std::string& getPath() const { return path; } // absolute
    const std::string& getName() const { return name; } // the file name without its extension
    const std::string& getProgramName() const { return programName; }
    int getBank() const { return bank; }       // -1 until numbered
    int getProgram() const { return program; } // -1 until numbered

    // Reads the file's values now and keeps them: loads then use them instead of the file.
    // False, with nothing kept, when the file cannot be read whole.
    bool cacheValues();
    const PresetValues* getCachedValues() const { return cached.get(); } // null unless cached

private:
    std::string path;
    std::string name;
    std::string programName;
    int bank = -1;
    int program = -1;
    std::unique_ptr<PresetValues> cached;
};
