#pragma once

#include <string>
#include <vector>

class TemporaryHome;
class Unprivileged;

namespace tools_test {

struct RunResult {
    int exitCode = -1;
    std::string out;        // standard output
    std::string err;        // standard error
    long peakKilobytes = 0; // plughost's peak resident size, -1 unknown (runPlughost only)
};

// Runs the built plughost with these arguments; its output goes to files in `scratch`. With `as`,
// a permission case's run: where the tests run as root, the tree below `scratch` (the test's own
// folder, its home in it) is handed to that user and plughost runs as that user, from a copy of
// it and the bundle where the user cannot reach the build.
RunResult runPlughost(const std::vector<std::string>& arguments, const std::string& scratch,
                      const Unprivileged* as = nullptr);
// The same in two steps, without the peak size: started (plughost's process id, or -1), then
// waited for.
int startPlughost(const std::vector<std::string>& arguments, const std::string& scratch,
                  const Unprivileged* as = nullptr);
RunResult finishPlughost(int pid, const std::string& scratch);

// A run started in the background that a failed step does not leave running: unless finished,
// it is killed when the object goes.
class BackgroundRun {
public:
    BackgroundRun(const std::vector<std::string>& arguments, const std::string& scratch,
                  const Unprivileged* as = nullptr);
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    bool started() const { return pid > 0; }
    // For a signal sent to the run; -1 once finished.
    int processId() const { return pid; }
    RunResult finish();
    // The same, but a run still going after `seconds` is taken for hung: it is killed and its
    // exit code is 128 + SIGKILL. A guard against hangs, not a measure of speed.
    RunResult finishWithin(int seconds);

private:
    int pid;
    std::string scratch;
};

// Runs plughost with `fifo` (a FIFO made here) holding `contents` and open for writing until
// plughost has exited or holds the FIFO open for reading: a reader that waits for a writer
// then finds the contents complete instead of hanging, so a run that should refuse the FIFO
// fails its test instead of the suite.
RunResult runReadingFifo(const std::vector<std::string>& arguments, const std::string& fifo,
                         const std::string& contents, const std::string& scratch);

// While the home lives, a run may start with a library of the tests' preloaded (LD_PRELOAD): the
// sanitizers' runtime, which otherwise refuses to start unless it comes first, lets it.
void allowPreloading(TemporaryHome& home);

// The bundle built beside the program.
std::string builtBundle();

struct Audio {
    int rate = 0;
    std::vector<std::vector<float>> channels;
    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Empty channels when the file cannot be read.
Audio readAudio(const std::string& path);
// A 32-bit float WAV file.
void writeAudio(const std::string& path, const Audio& audio);
// A file of libsndfile's `format` (SF_FORMAT_WAV | SF_FORMAT_PCM_16 and so on).
void writeAudioAs(const std::string& path, const Audio& audio, int format);
// A 16-bit FLAC file, its length given in its header.
void writeFlac(const std::string& path, const Audio& audio);
// `frames` samples of white noise on each of `channels` channels.
Audio noise(int channels, size_t frames, unsigned seed);

bool fileExists(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> folderEntries(const std::string& folder);
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::string readText(const std::string& path);

} // namespace tools_test
