#include "tools/plughost/OutputFile.h"

#include "foundation/Files.h"
#include "tools/plughost/HostError.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <stdio.h> // renameat2
#include <sys/stat.h>
#include <unistd.h>

namespace plughost {

namespace {

// Why nothing may be written under the name, in words.
std::string refusal(const FileToReplace& found, const std::string& path) {
    if (found.kind == FileToReplace::unreachable)
        return std::strerror(found.error);
    const std::string it = found.path == path ? "it" : found.path;
    const char* kind = S_ISDIR(found.mode)                          ? "a folder"
                       : S_ISFIFO(found.mode)                       ? "a FIFO"
                       : S_ISCHR(found.mode) || S_ISBLK(found.mode) ? "a device"
                       : S_ISSOCK(found.mode)                       ? "a socket"
                                                                    : "something";
    return it + " is " + kind + ", not a regular file";
}

// The temporary names of the files alive, copied where a signal handler may read them. A run
// has a few outputs; one beyond the slots is only removed by its destructor.
struct TemporaryName {
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};
TemporaryName temporaryNames[8];

int rememberTemporary(const std::string& path) {
    // An exit() from any library in the process (Xlib's for a lost display) skips the
    // destructors of the files alive as _exit does.
    [[maybe_unused]] static const int removedAtExit = std::atexit(removeTemporaryFiles);
    if (path.size() >= PATH_MAX)
        return -1;
    for (int slot = 0; slot < int(std::size(temporaryNames)); ++slot) {
        TemporaryName& name = temporaryNames[slot];
        if (name.used.load())
            continue;
        path.copy(name.path, path.size());
        name.path[path.size()] = '\0';
        name.used.store(true);
        return slot;
    }
    return -1;
}

// Why the WAV writer failed: it writes straight to the file, so a failure is the system's.
std::string wavProblem() {
    return errno != 0 ? std::strerror(errno) : "the WAV data could not be written";
}

} // namespace

OutputFile::OutputFile(const std::string& path, const std::string& what) : path(path), what(what) {
    FileToReplace found = findFileToReplace(path);
    if (found.kind == FileToReplace::nullDevice) {
        int device = open(found.path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (device < 0)
            fail(std::strerror(errno));
        struct stat opened;
        if (fstat(device, &opened) != 0 || !S_ISCHR(opened.st_mode)) {
            close(device);
            fail("it changed while it was opened");
        }
        fd = device;
        discarding = true;
        return;
    }
    if (found.kind != FileToReplace::missing && found.kind != FileToReplace::file)
        fail(refusal(found, path));
    target = found.path;
    fd = createTemporaryFileBeside(target, temporary);
    if (fd < 0)
        fail(std::strerror(errno));
    if (found.kind == FileToReplace::file && fchmod(fd, found.keptPermissions()) != 0) {
        int error = errno;
        close(fd);
        unlink(temporary.c_str());
        fail(std::strerror(error));
    }
    slot = rememberTemporary(temporary);
}

OutputFile::~OutputFile() {
    if (fd >= 0)
        close(fd);
    forgetTemporary();
    // Before the commit the name holds the new bytes; after it, the file they replaced.
    if ((!committed || keptReplaced) && !temporary.empty())
        unlink(temporary.c_str());
}

void OutputFile::forgetTemporary() {
    if (slot >= 0)
        temporaryNames[slot].used.store(false);
    slot = -1;
}

void removeTemporaryFiles() {
    for (TemporaryName& name : temporaryNames)
        if (name.used.load())
            unlink(name.path);
}

void OutputFile::fail(const std::string& reason) const {
    throw HostError("cannot write " + (what.empty() ? "" : what + " ") + path + ": " + reason);
}

void OutputFile::write(const std::vector<uint8_t>& bytes) {
    if (!writeAllBytes(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        fail(std::strerror(errno));
}

void OutputFile::finish() {
    int descriptor = fd;
    fd = -1;
    bool synced = discarding || fsync(descriptor) == 0;
    if (close(descriptor) != 0 || !synced)
        fail(std::strerror(errno));
}

void OutputFile::commit() {
    if (discarding) {
        committed = true;
        return;
    }
    // Whatever took the name while the file was written is looked at again.
    FileToReplace found = findFileToReplace(path);
    if (found.kind != FileToReplace::missing && found.kind != FileToReplace::file)
        fail(refusal(found, path));
    if (found.path != target)
        fail("its links changed while it was written");
    // The file being replaced is kept under the temporary name until the run's other outputs
    // have their names too, so a withdrawal can give it back.
    if (found.kind == FileToReplace::file &&
        renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        keptReplaced = true;
    } else if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        fail(std::strerror(errno));
    }
    committed = true;
}

void OutputFile::withdraw() {
    if (!committed || discarding)
        return;
    if (keptReplaced) {
        if (std::rename(temporary.c_str(), target.c_str()) == 0)
            keptReplaced = false;
    } else {
        unlink(target.c_str());
    }
    committed = false;
    forgetTemporary();
    temporary.clear();
}

WavWriter::WavWriter(const std::string& path, int rate) : out(path, "") {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    // A plain WAV file while it fits in 4 GB, RF64 beyond.
    info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
    errno = 0;
    file = sf_open_fd(out.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!file)
        out.fail(wavProblem());
    sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
}

WavWriter::~WavWriter() {
    if (file)
        sf_close(file);
}

void WavWriter::write(const float* left, const float* right, size_t frames) {
    interleaved.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    errno = 0;
    if (sf_writef_float(file, interleaved.data(), sf_count_t(frames)) != sf_count_t(frames))
        out.fail(wavProblem());
}

void WavWriter::finish() {
    errno = 0;
    int result = sf_close(file);
    file = nullptr;
    if (result != 0)
        out.fail(wavProblem());
    out.finish();
}

} // namespace plughost
