/*
 * Puts this process into the signal state a host may leave and parses what a child shell reports
 * of it; ignored dispositions and the blocked mask both pass through fork and exec, which is why
 * the child's status lines can show them.
 */
#include "support/ChildSignals.h"

#include <pthread.h>
#include <sstream>

namespace {

sigset_t hostSignals() {
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGPIPE);
    sigaddset(&both, SIGXFSZ);
    return both;
}

bool ignored(int signal) {
    struct sigaction now {};
    return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

} // namespace

HostSignals::HostSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe);
    sigaction(SIGXFSZ, &ignore, &previousSize);
    const sigset_t both = hostSignals();
    pthread_sigmask(SIG_BLOCK, &both, &previousMask);
}

HostSignals::~HostSignals() {
    // The mask goes back first, while both signals are still ignored: one left pending and now
    // unblocked is discarded, where the earlier disposition might have ended the process.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    sigaction(SIGXFSZ, &previousSize, nullptr);
    sigaction(SIGPIPE, &previousPipe, nullptr);
}

bool HostSignals::inPlace() const {
    sigset_t mask;
    // With a null set nothing is changed and the current mask is only read.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return ignored(SIGPIPE) && ignored(SIGXFSZ) && sigismember(&mask, SIGPIPE) == 1 &&
           sigismember(&mask, SIGXFSZ) == 1;
}

const char* const cPrintSignals =
    "while read -r key value; do\n"
    "  case \"$key\" in SigIgn:|SigBlk:) echo \"$key $value\";; esac\n"
    "done < /proc/self/status\n";

SignalReport readSignalReport(const std::string& printed) {
    SignalReport report;
    std::istringstream lines(printed);
    for (std::string key, value; lines >> key >> value;) {
        // The masks are hexadecimal without a prefix: SIGPIPE (13) alone reads 0000000000001000,
        // bit 12.
        const uint64_t mask = std::stoull(value, nullptr, 16);
        if (key == "SigIgn:")
            report.ignored = mask;
        else if (key == "SigBlk:")
            report.blocked = mask;
    }
    return report;
}
