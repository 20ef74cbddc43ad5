#pragma once

// A stand-in for zenity, the program the editor's file dialogs start (the first of that name on
// $PATH), so that a test answers a dialog, or leaves it waiting for the user, without a human.

#include <cstddef>
#include <string>
#include <vector>

namespace tools_test {

class StandInZenity {
public:
    // How a dialog the user has not answered holds on: it ends on SIGTERM as zenity does, it
    // ignores SIGTERM, or it has stopped (SIGSTOP).
    enum class Hold { waiting, ignoringSigterm, stopped };

    // Made in `folder`/bin. Each start notes its arguments on a line of its own. Where `answer`
    // is empty, it then stays open as a dialog the user has not answered until release(), which
    // cancels it; otherwise a folder dialog chooses `answer` at once and any other is cancelled
    // at once. A folder dialog that chose runs the shell command `afterAnswer` once it has closed
    // its output, before it exits 0.
    StandInZenity(const std::string& folder, const std::string& answer, Hold hold = Hold::waiting,
                  const std::string& afterAnswer = "");
    // Releases a dialog still open and waits until no start of it runs any more; one that will
    // not go (stopped) is killed.
    ~StandInZenity();
    StandInZenity(const StandInZenity&) = delete;
    StandInZenity& operator=(const StandInZenity&) = delete;

    // $PATH with the stand-in's folder first, as "PATH=..." for env, and the value alone.
    std::string pathVariable() const;
    std::string path() const;
    // Waits until it has been started `count` times and every start that holds on does so
    // (stopped, or ignoring SIGTERM); false when it never was (the wait is a bound against a
    // dialog that never opens, not a timing check).
    bool waitForStarts(size_t count) const;
    // Waits until every start so far has ended and been waited for by the program that started
    // it, which then has its answer; false when one never is (a bound, not a timing check).
    bool waitForAnswersTaken() const;
    // The arguments of each start so far, joined by spaces.
    std::vector<std::string> starts() const;
    // A waiting dialog is cancelled, as the user would cancel it; true once no start of it
    // runs any more.
    bool release();
    // The starts from now on answer so (as the constructor's `answer` says).
    void answerFromNowOn(const std::string& answer);

private:
    // The state letter of a start of this stand-in that has not ended ('T' stopped); 0 for
    // any other process id.
    char stateOf(const std::string& pid) const;

    Hold hold;
    std::string afterAnswer;
    std::string bin;
    std::string log;
    std::string pids;
    std::string answerFifo;
};

} // namespace tools_test
