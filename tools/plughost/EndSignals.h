#pragma once

#include <functional>
#include <string>

namespace plughost {

// SIGTERM, SIGINT and SIGHUP asking a window session to end, while the object lives: the
// handler only notes the signal and makes descriptor() readable, so that a loop waiting in
// poll wakes and ends the session as closing the window does. One object at a time. SIGPIPE is
// ignored meanwhile, so that a write on a cut X connection (or on a closed standard output)
// fails instead of ending the process.
//
// The main thread does the whole end of a session: the state, the printed changes, closing the
// view, the plug-in's release. A watch of the object's own ends the run itself only when the main
// thread has made no progress (progressed()) for cGraceMilliseconds after the first signal,
// before it took the work, whatever holds it (Xlib waiting for a server that does not answer):
// then it writes the session's state where a Rescue offers it (the state lives in the plug-in,
// not in the X server), or says that nothing was written. A third signal ends the run at once
// without the work, saying so, as does the work (the main thread's or the watch's) not done
// cGraceMilliseconds after a second signal (or after it began, if later). Every such end removes
// the run's temporary files, and writes its line only where standard error takes it at once. Once
// the session's work is done (finish), a signal changes nothing: the run ends with the status the
// main thread gives it, also when the signal comes after the object is gone.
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
    // The main thread has taken a step of the session (the window shown, the editor opened, a
    // step of closing): the watch leaves it another grace.
    void progressed() const;

    // While it lives, a main thread held for the grace after a signal has `finish` (writes the
    // state, prints the changes) run on the watch's thread, which then says what ended the
    // session and exits with status 1. When it goes the work is the caller's (finish); if the
    // watch has begun it, the caller waits for it to end the process.
    class Rescue {
    public:
        Rescue(EndSignals& signals, std::function<void()> finish);
        ~Rescue();
        Rescue(const Rescue&) = delete;
        Rescue& operator=(const Rescue&) = delete;
    };

    // Runs `finish` (the session's work, handed to the main thread as the Rescue went), then
    // notes it done, also when it throws.
    void finish(const std::function<void()>& finish);
};

} // namespace plughost
