#include "tools/plughost/OutputSet.h"

#include "tools/plughost/HostError.h"

namespace plughost {

OutputFile& OutputSet::add(const std::string& path, const std::string& what) {
    owned.push_back(std::make_unique<OutputFile>(path, what));
    files.push_back(owned.back().get());
    return *owned.back();
}

void OutputSet::commit() {
    size_t done = 0;
    try {
        for (; done < files.size(); ++done)
            files[done]->commit();
    } catch (const HostError&) {
        while (done > 0)
            files[--done]->withdraw();
        throw;
    }
}

} // namespace plughost
