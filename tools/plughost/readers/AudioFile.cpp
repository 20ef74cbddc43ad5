#include "tools/plughost/readers/AudioFile.h"

#include "foundation/ReadableFile.h"
#include "tools/plughost/HostError.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace plughost {
namespace {

// What libsndfile found wrong with a file it could not open, in plughost's words.
std::string openProblem(int error) {
    switch (error) {
    case SF_ERR_UNRECOGNISED_FORMAT:
        return "it is not an audio file of a format plughost reads";
    case SF_ERR_MALFORMED_FILE:
        return "its header is damaged";
    case SF_ERR_UNSUPPORTED_ENCODING:
        return "its samples are in an encoding plughost does not read";
    case SF_ERR_SYSTEM:
        return "it could not be read";
    default:
        return "it is damaged or not an audio file plughost reads";
    }
}

// The bytes a sample takes in encodings of a fixed size; 0 in the others.
long long sampleBytes(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

unsigned long long number(const unsigned char* bytes, int count, bool bigEndian) {
    unsigned long long n = 0;
    for (int i = 0; i < count; ++i)
        n = n << 8 | bytes[bigEndian ? i : count - 1 - i];
    return n;
}

const unsigned char cW64Riff[16] = {'r',  'i',  'f',  'f',  0x2e, 0x91, 0xcf, 0x11,
                                    0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00};
const unsigned char cW64Data[16] = {'d',  'a',  't',  'a',  0xf3, 0xac, 0xd3, 0x11,
                                    0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a};

} // namespace

AudioFileReader::AudioFileReader(const std::string& path) : name(path) {
    ReadableFile opened(path);
    if (!opened.isOpen())
        cannotRead(opened.describeProblem());
    fd = opened.releaseDescriptor();
    file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    check();
}

AudioFileReader::AudioFileReader(SF_VIRTUAL_IO* io, void* user, const std::string& name)
    : name(name), io(*io), ioUser(user) {
    file = sf_open_virtual(io, SFM_READ, &info, user);
    check();
}

AudioFileReader::~AudioFileReader() {
    release();
}

void AudioFileReader::release() {
    if (file)
        sf_close(file);
    file = nullptr;
    if (fd >= 0)
        close(fd);
    fd = -1;
}

void AudioFileReader::cannotRead(const std::string& reason) {
    release();
    throw HostError("cannot read audio file " + name + ": " + reason);
}

void AudioFileReader::check() {
    if (!file)
        cannotRead(openProblem(sf_error(nullptr)));
    // libsndfile counts only the frames a file holds; the header's count tells a cut.
    const sf_count_t held = info.frames;
    info.frames = std::max<sf_count_t>(held, headerFrames());
    const double limit = cMaxRenderSeconds * info.samplerate;
    std::string problem;
    if (info.samplerate < cMinRate || info.samplerate > cMaxRate)
        problem = "has a sample rate of " + std::to_string(info.samplerate) +
                  " Hz; plughost takes " + std::to_string(cMinRate) + " to " +
                  std::to_string(cMaxRate) + " Hz";
    else if (info.channels < 1 || info.channels > 2)
        problem = "has " + std::to_string(info.channels) +
                  " channels; plughost takes mono and stereo files";
    else if (!knowsLength() && !countFrames())
        problem = "is longer than plughost's limit of one hour";
    else if (held >= 0 && held < info.frames && double(held) <= limit)
        problem = endsAfter(held); // refused before anything plays, not where the cut is met
    else if (info.frames < 0 || double(info.frames) > limit)
        problem = "is longer than plughost's limit of one hour";
    if (!problem.empty()) {
        release();
        throw HostError("audio file " + name + " " + problem);
    }
    interleaved.resize(cMaxReadFrames * size_t(info.channels));
}

// A FLAC stream written as it was encoded may leave its length open (0 in its header), which
// libsndfile gives as the largest count.
bool AudioFileReader::knowsLength() const {
    return info.frames != SF_COUNT_MAX || (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC;
}

// Reads the file through, no further than the longest render, and starts it again: then its
// length is known as any other file's. False when it goes on beyond the longest render.
bool AudioFileReader::countFrames() {
    const long long limit = (long long)(cMaxRenderSeconds * info.samplerate);
    interleaved.resize(cMaxReadFrames * size_t(info.channels));
    long long count = 0;
    while (count <= limit) {
        sf_count_t got = sf_readf_float(file, interleaved.data(), sf_count_t(cMaxReadFrames));
        count += std::max<sf_count_t>(got, 0);
        // The decoder stops at damage or a cut as it does at the end; only its error, which the
        // next read clears, tells them apart.
        if (sf_error(file) != SF_ERR_NO_ERROR) {
            const std::string problem = "audio file " + name + " is damaged or cut short after " +
                                        std::to_string(count) + " frames (" + decoderError() + ")";
            release();
            throw HostError(problem);
        }
        if (got <= 0)
            break;
    }
    if (count > limit)
        return false;
    if (sf_seek(file, 0, SEEK_SET) != 0)
        cannotRead("its length is not given and it cannot be read again from its start");
    info.frames = count;
    return true;
}

// The frames the header of a WAV, RF64, W64, AIFF, AIFC or AU file gives its data, in an encoding
// of a fixed size; -1 for other files and where the header leaves the length open, as a writer to
// a pipe does: with a size of all ones (less a chunk's offset), or one of about 2 GiB (sox, or
// arecord's 2 GiB).
// A file of 2 to 4 GB keeps the length it gives.
long long AudioFileReader::headerFrames() {
    const long long frameBytes = sampleBytes(info.format) * info.channels;
    unsigned char head[40];
    const size_t got = readRaw(0, head, sizeof head);
    if (frameBytes <= 0 || got < 12)
        return -1;
    const std::string_view magic(reinterpret_cast<const char*>(head), 4),
        form(reinterpret_cast<const char*>(head) + 8, 4);
    const bool w64 = got == sizeof head && std::memcmp(head, cW64Riff, 16) == 0;
    const bool aiff = magic == "FORM" && (form == "AIFF" || form == "AIFC");
    const bool rf64 = magic == "RF64" && form == "WAVE";
    const bool bigEndian = magic == ".snd" || magic == "RIFX" || aiff;
    unsigned long long bytes = 0, ds64 = ~0ULL;
    bool wide = w64;     // a 64-bit size
    bool padded = false; // in a chunk padded to an even size
    if (magic == ".snd" || magic == "dns.") {
        bytes = number(head + 8, 4, bigEndian);
        // libsndfile reads no frame of one whose data would end past 2 GiB, whole or not.
        if (bytes != 0xffffffff && number(head + 4, 4, bigEndian) + bytes > 0x7fffffff)
            cannotRead("its header says it is 2 GiB or more, and plughost reads AU files of less "
                       "than 2 GiB");
    } else if (w64 || aiff || rf64 || ((magic == "RIFF" || magic == "RIFX") && form == "WAVE")) {
        // The chunks up to the data: an id and a size, padded to an even size (W64: a GUID and
        // a size counting those 24 bytes, padded to a multiple of 8).
        const size_t headerBytes = w64 ? 24 : 8;
        padded = !w64;
        for (unsigned long long at = w64 ? 40 : 12;;) {
            unsigned char chunk[24];
            const size_t read = readRaw(at, chunk, sizeof chunk);
            if (read < headerBytes)
                return -1;
            unsigned long long size = number(chunk + (w64 ? 16 : 4), w64 ? 8 : 4, bigEndian);
            if (w64 ? std::memcmp(chunk, cW64Data, 16) == 0
                    : std::memcmp(chunk, aiff ? "SSND" : "data", 4) == 0) {
                unsigned long long skip = w64 ? 24 : 0;
                if (aiff) // SSND: an offset and a block size, then the samples from that offset
                    skip = read < 12 ? size : 8 + number(chunk + 8, 4, true);
                bytes = size < skip ? 0 : size - skip;
                if (rf64 && size == 0xffffffff) { // the size is in the ds64 chunk
                    bytes = ds64;
                    wide = true;
                }
                break;
            }
            if (rf64 && std::memcmp(chunk, "ds64", 4) == 0 && read == sizeof chunk)
                ds64 = number(chunk + 16, 8, false);
            if (size > 1ULL << 62)
                return -1;
            at += w64 ? std::max(24ULL, (size + 7) / 8 * 8) : 8 + size + size % 2;
        }
    } else {
        return -1;
    }
    if (wide ? bytes >= 1ULL << 62
             : (bytes >= 0x7e000000ULL && bytes <= 0x80000000ULL) || bytes >= 0xfffff000ULL)
        return -1;
    // A chunk's size may count the byte that pads it to an even size, which a file may end
    // without: where the size less that byte is whole frames, the frames are those.
    if (padded && bytes % 2 == 0 && bytes > 0 && (bytes - 1) % (unsigned long long)frameBytes == 0)
        --bytes;
    return (long long)(bytes / (unsigned long long)frameBytes);
}

// Bytes of the file as it is stored, leaving where libsndfile reads on as it was.
size_t AudioFileReader::readRaw(unsigned long long at, unsigned char* into, size_t count) {
    if (at > (1ULL << 62))
        return 0;
    sf_count_t got = -1;
    if (fd >= 0) {
        got = pread(fd, into, count, off_t(at));
    } else {
        const sf_count_t was = io.tell(ioUser);
        if (io.seek(sf_count_t(at), SEEK_SET, ioUser) == sf_count_t(at))
            got = io.read(into, sf_count_t(count), ioUser);
        io.seek(was, SEEK_SET, ioUser);
    }
    return got > 0 ? size_t(got) : 0;
}

std::string AudioFileReader::endsAfter(long long frames) const {
    return "ends after " + std::to_string(frames) + " of the " + std::to_string(info.frames) +
           " frames its header gives";
}

// libsndfile's words for what its decoder met, without their "Error : " and full stop.
std::string AudioFileReader::decoderError() const {
    std::string text = sf_strerror(file);
    const std::string prefix = "Error : ";
    if (text.compare(0, prefix.size(), prefix) == 0)
        text.erase(0, prefix.size());
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

void AudioFileReader::read(float* left, float* right, size_t count) {
    if (count > cMaxReadFrames || (long long)count > info.frames - done)
        throw HostError("audio file " + name + ": read beyond its end");
    sf_count_t got = sf_readf_float(file, interleaved.data(), sf_count_t(count));
    if (got != sf_count_t(count))
        throw HostError("audio file " + name + " " + endsAfter(done + (got > 0 ? got : 0)));
    done += got;
    size_t stride = size_t(info.channels);
    for (size_t i = 0; i < count; ++i) {
        left[i] = interleaved[i * stride];
        right[i] = interleaved[i * stride + stride - 1];
    }
}

void AudioFileReader::rewind() {
    if (sf_seek(file, 0, SEEK_SET) != 0)
        throw HostError("audio file " + name + " cannot be read again from its start");
    done = 0;
}

} // namespace plughost
