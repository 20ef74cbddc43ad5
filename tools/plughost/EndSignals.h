#pragma once

#include <string>

namespace plughost {

// SIGTERM, SIGINT and SIGHUP asking a window session to end, while the object lives: the
// handler only notes the signal and makes descriptor() readable, so that a loop waiting in
// poll wakes and ends the session as closing the window does. One object at a time; the
// signals' earlier dispositions come back when it goes. SIGPIPE is ignored meanwhile, so that a
// write on a cut X connection fails instead of ending the process.
class EndSignals {
public:
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Readable once a signal came; -1 when the pipe could not be made (caught() still works).
    int descriptor() const;
    // The signal that came first, 0 while none has.
    int caught() const;
    // "SIGTERM", "SIGINT" or "SIGHUP".
    static std::string name(int signal);
};

} // namespace plughost
