#include "tools/plughost/readers/AudioFile.h"

#include "foundation/ReadableFile.h"
#include "tools/plughost/HostError.h"

#include <algorithm>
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
    : name(name) {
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
    else if (info.frames < 0 || double(info.frames) > cMaxRenderSeconds * info.samplerate)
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
        throw HostError("audio file " + name + " ends after " +
                        std::to_string(done + (got > 0 ? got : 0)) + " of the " +
                        std::to_string(info.frames) + " frames its header gives");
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
