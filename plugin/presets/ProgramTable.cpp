/*
 * Builds the table's entries and looks them up by bank and program.
 */
#include "plugin/presets/ProgramTable.h"

ProgramTable::Program::Program(ProgramTable* table, const Preset& source,
                               const std::string& relativePath)
    : table(table), preset(source.getPath()), relativePath(relativePath) {
    // The copy is made from the path alone, so its numbers are carried over separately.
    preset.setBankAndProgram(source.getBank(), source.getProgram());
    preset.cacheValues();
}

void ProgramTable::add(const Preset& source, const std::string& relativePath) {
    programs.push_back(std::make_unique<Program>(this, source, relativePath));
}

ProgramTable::Program* ProgramTable::find(int bank, int program) const {
    constexpr long long perBank = 128;
    if (bank < 0 || program < 0 || program >= perBank)
        return nullptr;
    long long position = bank * perBank + program;
    if (position >= static_cast<long long>(programs.size()))
        return nullptr;
    Program* found = programs[size_t(position)].get();
    // An unreadable preset keeps its slot, so later positions don't shift: bank 1, program 5 stays
    // entry 133.
    return found->preset.getCachedValues() ? found : nullptr;
}
