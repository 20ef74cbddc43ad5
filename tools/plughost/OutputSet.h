#pragma once

#include "tools/plughost/OutputFile.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plughost {

// The outputs of one run, which take their names together or not at all: each is written and
// finished first; then commit renames them in order, withdrawing the ones already renamed when
// a later one fails.
class OutputSet {
public:
    // A new output of the set, owned by it; throws HostError as OutputFile does.
    OutputFile& add(const std::string& path, const std::string& what);
    // Takes part in the commit without being owned (a file that belongs to a writer).
    void include(OutputFile& file) { files.push_back(&file); }
    // Throws HostError; nothing of the set keeps its name then.
    void commit();

private:
    std::vector<std::unique_ptr<OutputFile>> owned;
    std::vector<OutputFile*> files;
};

// Refuses, before anything is rendered, two outputs that would land in one file, where the
// later would silently replace the earlier: the same name, or names that lead to one file
// through links or as hard links. Each output is an option and its path (empty: not asked
// for). The null device takes any number of outputs. Throws UsageError naming both options.
void refuseSharedOutputs(const std::vector<std::pair<std::string, std::string>>& outputs);

} // namespace plughost
