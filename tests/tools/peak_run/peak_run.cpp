// peak_run PEAK_FILE PROGRAM [ARGUMENT...]
// Runs the program, writes the peak resident size of its process in kilobytes to PEAK_FILE and
// exits as the program did. The kernel counts the pages a process held before its exec into its
// peak, so a program started straight from a large test process reports that process's size as
// its own; started from here, a small process, it reports what it used itself.

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: peak_run PEAK_FILE PROGRAM [ARGUMENT...]\n", stderr);
        return 125;
    }
    const pid_t self = getpid();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("peak_run: fork");
        return 126;
    }
    if (child == 0) {
        // A test that kills the run kills this process; the program goes with it.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != self)
            _exit(126);
        execv(argv[2], argv + 2);
        std::perror("peak_run: exec");
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("peak_run: wait");
            return 126;
        }
    }
    if (FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "%ld\n", usage.ru_maxrss);
        std::fclose(out);
    }
    if (WIFSIGNALED(status)) {
        // The same end as the program's, without a core file of this process.
        const struct rlimit noCore {};
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
