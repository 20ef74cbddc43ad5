#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace plughost {

// A file that takes its name only when the whole run has succeeded: it is written to a new
// temporary file created beside the target (exclusively, never through a link) and renamed
// over the target by commit. Until then, and when the run fails, the target is untouched and
// the temporary file is removed with the object. Links at the name are followed and the regular
// file they lead to is replaced, keeping its permissions but not set-user-ID or set-group-ID; a
// folder, FIFO, device or link loop is never replaced. The null device is written to as it is, so
// its output is discarded.
class OutputFile {
public:
    // Throws HostError naming `what` and the path.
    OutputFile(const std::string& path, const std::string& what);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int descriptor() const { return fd; }
    // Writes every byte; throws HostError.
    void write(const std::vector<uint8_t>& bytes);
    // Flushes and closes the temporary file; throws HostError.
    void finish();
    // Renames the finished file to the target; throws HostError.
    void commit();
    // Gives the name back what it held before the commit: the file it replaced, or nothing (a
    // later file of the same run failed).
    void withdraw();

    [[noreturn]] void fail(const std::string& reason) const;

private:
    void forgetTemporary();

    std::string path;
    std::string what;
    std::string target; // where the links at the path lead
    std::string temporary;
    int fd = -1;
    bool discarding = false; // writing to the null device
    bool committed = false;
    bool keptReplaced = false; // the replaced file waits under the temporary name
    int slot = -1;             // where removeTemporaryFiles finds the temporary name
};

// Removes the temporary files of the OutputFiles alive, for a run that ends with _exit, which
// leaves their destructors unrun. Only unlinks names copied beforehand, so a signal handler may
// call it.
void removeTemporaryFiles();

// A stereo 32-bit float WAV written in blocks into an OutputFile (RF64 beyond 4 GB).
class WavWriter {
public:
    WavWriter(const std::string& path, int rate);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Throws HostError.
    void write(const float* left, const float* right, size_t frames);
    // Completes the file's header and closes it; throws HostError.
    void finish();
    OutputFile& output() { return out; }

private:
    OutputFile out;
    SNDFILE* file = nullptr;
    std::vector<float> interleaved;
};

} // namespace plughost
