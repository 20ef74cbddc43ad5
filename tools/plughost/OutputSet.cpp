#include "tools/plughost/OutputSet.h"

#include "foundation/Files.h"
#include "tools/plughost/HostError.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace plughost {
namespace {

// Where an output would land: an existing file by its device and inode, a new one by its
// folder's real path and its name; empty when it would land nowhere (the null device) or
// the output is refused on its own.
std::string landing(const std::string& path) {
    FileToReplace found = findFileToReplace(path);
    struct stat info;
    if (found.kind == FileToReplace::file && stat(found.path.c_str(), &info) == 0)
        return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    if (found.kind != FileToReplace::missing)
        return "";
    size_t slash = found.path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : found.path.substr(0, slash + 1);
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved))
        return "";
    return std::string(resolved) + "/" + found.path.substr(slash + 1);
}

} // namespace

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

void refuseSharedOutputs(const std::vector<std::pair<std::string, std::string>>& outputs) {
    std::vector<std::string> landings;
    for (const auto& [option, path] : outputs)
        landings.push_back(path.empty() ? "" : landing(path));
    for (size_t i = 0; i < outputs.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (!landings[i].empty() && landings[i] == landings[j])
                throw UsageError(outputs[j].first + " and " + outputs[i].first +
                                 " name the same file, " + outputs[i].second +
                                 "; each output needs a file of its own");
}

} // namespace plughost
