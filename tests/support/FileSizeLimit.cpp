/*
 * Changes the limit and the signal's handling for the whole process, restoring both once the
 * action returns.
 */
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

void runWithFileSizeLimit(unsigned long bytes, const std::function<void()>& action,
                          SizeSignal sizeSignal) {
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit limited = saved;
    // Only the soft limit moves: an unprivileged process could not raise a lowered hard limit
    // again.
    limited.rlim_cur = bytes;
    auto previousHandler =
        std::signal(SIGXFSZ, sizeSignal == SizeSignal::ignored ? SIG_IGN : SIG_DFL);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    action();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
}
