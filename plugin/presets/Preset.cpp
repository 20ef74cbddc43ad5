#include "plugin/presets/Preset.h"

#include "foundation/Helpers.h"

Preset::Preset(const std::string& path) : path(path), name(getFileNameNoExt(path)) {}

void Preset::setBankAndProgram(int newBank, int newProgram) {
    bank = newBank;
    program = newProgram;
    programName = "(" + intToStr(bank) + "/" + intToStr(program) + ") " + name;
}
