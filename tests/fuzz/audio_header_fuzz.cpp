// libFuzzer target: any bytes as an audio file handed to plughost render, read through
// libsndfile's virtual I/O as the reader reads a file: the header is checked (rate, channels,
// length) before anything is allocated, and the samples are read block by block up to the
// length the header gives, or refused with an error when the data ends sooner.

#include "fuzz/support/FuzzHome.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/readers/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Memory {
    const uint8_t* data;
    sf_count_t size;
    sf_count_t at;
};

sf_count_t length(void* user) {
    return static_cast<Memory*>(user)->size;
}

sf_count_t seek(sf_count_t offset, int whence, void* user) {
    Memory* m = static_cast<Memory*>(user);
    sf_count_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    if (offset < -base || offset > m->size - base) // compared so that no sum can overflow
        return -1;
    m->at = base + offset;
    return m->at;
}

sf_count_t read(void* buffer, sf_count_t count, void* user) {
    Memory* m = static_cast<Memory*>(user);
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, m->size - m->at));
    std::memcpy(buffer, m->data + m->at, size_t(n));
    m->at += n;
    return n;
}

sf_count_t write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t tell(void* user) {
    return static_cast<Memory*>(user)->at;
}

// Far more than any input of the fuzzer's length holds, unless a format makes up samples.
constexpr long long cMaxFramesRead = 1 << 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SF_VIRTUAL_IO io{length, seek, read, write, tell};
    Memory memory{data, sf_count_t(size), 0};
    static std::vector<float> left(plughost::AudioFileReader::cMaxReadFrames),
        right(plughost::AudioFileReader::cMaxReadFrames);
    try {
        plughost::AudioFileReader reader(&io, &memory, "input");
        if (reader.rate() < plughost::cMinRate || reader.rate() > plughost::cMaxRate ||
            reader.channels() < 1 || reader.channels() > 2)
            fuzz::fail("a header outside the limits was accepted");
        long long frames = std::min(reader.frames(), cMaxFramesRead);
        for (long long done = 0; done < frames;) {
            size_t count = size_t(
                std::min<long long>(frames - done, plughost::AudioFileReader::cMaxReadFrames));
            reader.read(left.data(), right.data(), count);
            done += (long long)count;
        }
    } catch (const plughost::HostError&) {
    }
    return 0;
}
