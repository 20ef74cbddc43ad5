#pragma once

#include <functional>
#include <string>

namespace plughost {

// SIGTERM, SIGINT and SIGHUP asking a window session to end, while the object lives: the
// handler only notes the signal and makes descriptor() readable, so that a loop waiting in
// poll wakes and ends the session as closing the window does. One object at a time. SIGPIPE is
// ignored meanwhile, so that a write on a cut X connection (or on a closed standard output)
// fails instead of ending the process. SIGALRM is the object's too: it bounds the work after a
// second signal.
//
// The loop may be held inside Xlib by a server that does not answer, where nothing can wake
// it: a watch of the object's own then ends the run once cGraceMilliseconds have passed after
// the signal and the server does not answer, writing the session's state (it lives in the
// plug-in, not in the X server) where a Rescue offers it, or saying that nothing was written.
// A second signal has the watch do that at once, without the grace; the session's work then
// gets cGraceMilliseconds to finish, and a third signal, or the work not done by then, ends the
// run without it, saying so. Every such end removes the run's temporary files. Once the
// session's work is done (Finish), a signal changes nothing: the run ends with the status that
// work gave, also when it comes after the object is gone.
class EndSignals {
public:
    static constexpr int cGraceMilliseconds = 3000;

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

    // While it lives, a signal the session does not answer in time runs `finish` (writes the
    // state, prints the changes) on the watch's thread, says "ended by SIGNAL while the X
    // display DISPLAY did not answer" and exits with status 1; not while `answers` says the
    // server still answers (the session is only slow), unless a second signal came. When it
    // goes the work is the caller's (finish); if the watch has begun it, the caller waits for it
    // to end the process.
    class Rescue {
    public:
        Rescue(EndSignals& signals, std::function<void()> finish, const std::string& display,
               std::function<bool()> answers);
        ~Rescue();
        Rescue(const Rescue&) = delete;
        Rescue& operator=(const Rescue&) = delete;
    };

    // Runs `finish` (the session's work), then notes it done with the status the run ends with:
    // 0 when `line` is empty, else 1, `line` being what the run will say. A `finish` that throws
    // is noted done with status 1 and its message.
    void finish(const std::function<void()>& finish, const std::string& line);
};

} // namespace plughost
