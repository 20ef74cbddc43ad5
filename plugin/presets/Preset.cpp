/*
 * Names a preset after its file, labels it with its number and can hold its values in memory.
 */
#include "plugin/presets/Preset.h"

#include "foundation/Helpers.h"

Preset::Preset(const std::string& path) : path(path), name(getFileNameNoExt(path)) {}

void Preset::setBankAndProgram(int newBank, int newProgram) {
    bank = newBank;
    program = newProgram;
    programName = "(" + intToStr(bank) + "/" + intToStr(program) + ") " + name;
}

bool Preset::cacheValues() {
    // Reads into a separate object, so a failed read never replaces values already cached.
    auto values = std::make_unique<PresetValues>();
    if (!values->read(path))
        return false;
    cached = std::move(values);
    return true;
}
