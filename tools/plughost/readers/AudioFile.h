#pragma once

#include "tools/plughost/readers/Limits.h"

#include <sndfile.h>

#include <cstddef>
#include <string>
#include <vector>

namespace plughost {

// An audio file read a block at a time: a mono file is heard on both channels. Its header is
// checked before anything is allocated: a rate from cMinRate to cMaxRate, one or two channels,
// at most cMaxRenderSeconds of audio. A FLAC stream whose header leaves its length open is read
// through once to count its frames, no further than that limit; one that breaks off on the way
// (damaged or cut short) is refused. Any other file's length is the one its header gives, also
// where the file holds less (libsndfile counts only what it holds) unless the header leaves it
// open: such a file is refused as it is opened, saying where it ends.
class AudioFileReader {
public:
    // Throws HostError naming the file; only a regular file is opened (a FIFO never waited for).
    explicit AudioFileReader(const std::string& path);
    // The same through libsndfile's virtual I/O (`name` only for messages).
    AudioFileReader(SF_VIRTUAL_IO* io, void* user, const std::string& name);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    int rate() const { return info.samplerate; }
    long long frames() const { return info.frames; }
    int channels() const { return info.channels; }

    // The next `count` frames (at most cMaxReadFrames) into left and right; throws HostError
    // when the file ends or fails before the frames its header promised.
    void read(float* left, float* right, size_t count);
    // Back to the first frame; throws HostError.
    void rewind();

    static constexpr size_t cMaxReadFrames = 8192;

private:
    void check();
    bool knowsLength() const;
    bool countFrames();
    long long headerFrames();
    size_t readRaw(unsigned long long at, unsigned char* into, size_t count);
    std::string decoderError() const;
    // The words for a file that holds fewer frames than its header gives.
    std::string endsAfter(long long frames) const;
    void release();
    [[noreturn]] void cannotRead(const std::string& reason);

    std::string name;
    SF_INFO info{};
    SNDFILE* file = nullptr;
    int fd = -1;        // the file opened by path
    SF_VIRTUAL_IO io{}; // else the virtual I/O it is read through
    void* ioUser = nullptr;
    std::vector<float> interleaved;
    long long done = 0;
};

} // namespace plughost
