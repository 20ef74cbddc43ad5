#include "tools/plughost/readers/AudioFile.h"

#include "tools/plughost/HostError.h"

namespace plughost {

AudioFileReader::AudioFileReader(const std::string& path) : name(path) {
    file = sf_open(path.c_str(), SFM_READ, &info);
    check();
}

AudioFileReader::AudioFileReader(SF_VIRTUAL_IO* io, void* user, const std::string& name)
    : name(name) {
    file = sf_open_virtual(io, SFM_READ, &info, user);
    check();
}

AudioFileReader::~AudioFileReader() {
    if (file)
        sf_close(file);
}

void AudioFileReader::check() {
    if (!file)
        throw HostError("cannot read audio file " + name + ": " + sf_strerror(nullptr));
    std::string problem;
    if (info.samplerate < cMinRate || info.samplerate > cMaxRate)
        problem = "has a sample rate of " + std::to_string(info.samplerate) +
                  " Hz; plughost takes " + std::to_string(cMinRate) + " to " +
                  std::to_string(cMaxRate) + " Hz";
    else if (info.channels < 1 || info.channels > 2)
        problem = "has " + std::to_string(info.channels) +
                  " channels; plughost takes mono and stereo files";
    else if (info.frames < 0 || double(info.frames) > cMaxRenderSeconds * info.samplerate)
        problem = "is longer than plughost's limit of one hour";
    if (!problem.empty()) {
        sf_close(file);
        file = nullptr;
        throw HostError("audio file " + name + " " + problem);
    }
    interleaved.resize(cMaxReadFrames * size_t(info.channels));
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

} // namespace plughost
