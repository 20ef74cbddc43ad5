/*
 * Runs plughost as a child process and handles the files that tests feed it and read back.
 * startPlughost and finishPlughost are the two halves of a run, joined by the scratch folder,
 * where output and error text have fixed file names, so runs at the same time need separate
 * folders. BackgroundRun and runReadingFifo put work between the halves, while runPlughost starts
 * a measuring program in front. The remaining functions mostly convert audio between files and
 * per-channel samples, or read and write plain bytes.
 */
#include "tools/support/Plughost.h"

#include "support/OwnXServer.h"
#include "support/Sandbox.h"
#include "support/Unprivileged.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace tools_test {
// Adds to the options already set, parted by a colon: "detect_leaks=0" becomes
// "detect_leaks=0:verify_asan_link_order=0". The setting stops AddressSanitizer from refusing to
// start when another library is loaded ahead of its runtime.
void allowPreloading(TemporaryHome& home) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = sanitizer ? std::string(sanitizer) + ":" : std::string();
    home.setVariable("ASAN_OPTIONS", (options + "verify_asan_link_order=0").c_str());
}

std::string builtBundle() {
    return DUSKVALE_BUNDLE;
}

// As a user, plughost and the bundle beside it as that user reaches them.
int startPlughost(const std::vector<std::string>& arguments, const std::string& scratch,
                  const Unprivileged* as) {
    // The bundle is listed so that it goes through reachable together with plughost, though only
    // the first entry is run.
    std::vector<std::string> programs{DUSKVALE_PLUGHOST, DUSKVALE_BUNDLE};
    if (as) {
        as->handOver(scratch);
        programs = as->reachable(programs);
    }
    std::vector<std::string> all{programs[0]};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return spawnProgram(all, scratch + "/plughost.out", scratch + "/plughost.err", as);
}

// Reaps the child, so it may be called once for a pid. A normal exit gives its own code and a
// signal 128 plus its number: SIGKILL gives 137. With no child the exit code keeps its default,
// and the output files are read all the same.
RunResult finishPlughost(int pid, const std::string& scratch) {
    RunResult result;
    if (pid > 0) {
        int status = 0;
        waitpid(pid_t(pid), &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.out = readText(scratch + "/plughost.out");
    result.err = readText(scratch + "/plughost.err");
    return result;
}

BackgroundRun::BackgroundRun(const std::vector<std::string>& arguments, const std::string& scratch,
                             const Unprivileged* as)
    : pid(startPlughost(arguments, scratch, as)), scratch(scratch) {}

// A run that was not finished is killed and reaped here, so that the child does not outlive this
// object.
BackgroundRun::~BackgroundRun() {
    if (pid > 0) {
        kill(pid_t(pid), SIGKILL);
        waitpid(pid_t(pid), nullptr, 0);
    }
}

RunResult BackgroundRun::finish() {
    RunResult result = finishPlughost(pid, scratch);
    // Keeps the destructor from signalling a pid that has been reaped and may by then belong to
    // another process.
    pid = -1;
    return result;
}

RunResult BackgroundRun::finishWithin(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        siginfo_t exited{};
        // WNOHANG makes the call return at once, with si_pid 0 while the child runs. WNOWAIT
        // leaves an ended child unreaped, so that finish can still collect its status.
        if (waitid(P_PID, id_t(pid), &exited, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            exited.si_pid != 0)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_t(pid), SIGKILL);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return finish();
}

RunResult runReadingFifo(const std::vector<std::string>& arguments, const std::string& fifo,
                         const std::string& contents, const std::string& scratch) {
    RunResult failed;
    if (mkfifo(fifo.c_str(), 0644) != 0)
        return failed;
    // Opened for both directions, the fifo needs no reader yet, and the contents wait in the pipe.
    // They must fit its buffer, as a short or refused write ends the call with a failed result.
    int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    struct stat fifoInfo;
    if (writer < 0 || stat(fifo.c_str(), &fifoInfo) != 0 ||
        write(writer, contents.data(), contents.size()) != ssize_t(contents.size()))
        return failed;
    int pid = startPlughost(arguments, scratch);
    // Holds the writing end until plughost has the fifo open for reading or has ended. Closed
    // sooner, the waiting bytes would be lost and a blocking open would wait for a writer; closed
    // afterwards, the reader gets the contents and then end of file.
    for (bool done = pid <= 0; !done;) {
        siginfo_t exited{};
        done = waitid(P_PID, id_t(pid), &exited, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               exited.si_pid != 0;
        std::error_code ignored;
        for (const auto& entry :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
            // Opened for reading only: the link's own mode says how the file is open.
            struct stat link, target;
            // Inode and device together identify the fifo, whatever path it was opened by.
            if (lstat(entry.path().c_str(), &link) == 0 && !(link.st_mode & S_IWUSR) &&
                stat(entry.path().c_str(), &target) == 0 && target.st_ino == fifoInfo.st_ino &&
                target.st_dev == fifoInfo.st_dev)
                done = true;
        }
        std::this_thread::yield();
    }
    close(writer);
    return finishPlughost(pid, scratch);
}

// Started through peak_run, which measures plughost's process alone: the pages of this process,
// which may be large by now, would count as plughost's own had it been started from here.
RunResult runPlughost(const std::vector<std::string>& arguments, const std::string& scratch,
                      const Unprivileged* as) {
    const std::string peakFile = scratch + "/plughost.peak";
    // plughost loads the bundle beside it: as the user, the three as that user reaches them.
    std::vector<std::string> programs{DUSKVALE_PEAK_RUN, DUSKVALE_PLUGHOST, DUSKVALE_BUNDLE};
    if (as) {
        as->handOver(scratch);
        programs = as->reachable(programs);
    }
    std::vector<std::string> all{programs[0], peakFile, programs[1]};
    all.insert(all.end(), arguments.begin(), arguments.end());
    RunResult result = finishPlughost(
        spawnProgram(all, scratch + "/plughost.out", scratch + "/plughost.err", as), scratch);
    const std::string peak = readText(peakFile);
    // -1 marks a run that left no figure. The file is removed afterwards so that a later run
    // cannot pick up this one's.
    result.peakKilobytes = peak.empty() ? -1 : std::atol(peak.c_str());
    std::remove(peakFile.c_str());
    return result;
}

Audio readAudio(const std::string& path) {
    Audio audio;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return audio;
    std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
    sf_count_t frames = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    audio.rate = info.samplerate;
    // Sized by the frames actually read, which may be fewer than info announced.
    audio.channels.assign(size_t(info.channels), std::vector<float>(size_t(frames)));
    // The samples lie frame by frame: with two channels, frame 3 of channel 1 is at 3 * 2 + 1 = 7.
    for (size_t i = 0; i < size_t(frames); ++i)
        for (size_t c = 0; c < size_t(info.channels); ++c)
            audio.channels[c][i] = interleaved[i * size_t(info.channels) + c];
    return audio;
}

void writeAudioAs(const std::string& path, const Audio& audio, int format) {
    SF_INFO info{};
    info.samplerate = audio.rate;
    info.channels = int(audio.channels.size());
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return;
    std::vector<float> interleaved;
    // Interleaves again, one sample of each channel per frame, so the channels must be equally
    // long.
    for (size_t i = 0; i < audio.frames(); ++i)
        for (const auto& channel : audio.channels)
            interleaved.push_back(channel[i]);
    sf_writef_float(file, interleaved.data(), sf_count_t(audio.frames()));
    sf_close(file);
}

void writeAudio(const std::string& path, const Audio& audio) {
    writeAudioAs(path, audio, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

void writeFlac(const std::string& path, const Audio& audio) {
    writeAudioAs(path, audio, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
}

Audio noise(int channels, size_t frames, unsigned seed) {
    Audio audio;
    audio.rate = 44100;
    // Seeded, so the same arguments give the same samples again with the same standard library.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.9f, 0.9f);
    audio.channels.assign(size_t(channels), std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i)
        for (auto& channel : audio.channels)
            channel[i] = uniform(random);
    return audio;
}

bool fileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order; sorting lets two listings be compared.
    std::sort(names.begin(), names.end());
    return names;
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    text << file.rdbuf();
    return text.str();
}

} // namespace tools_test
