#pragma once

#include "tools/plughost/OutputFile.h"

#include <memory>
#include <string>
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

} // namespace plughost
