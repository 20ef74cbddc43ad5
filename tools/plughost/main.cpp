// plughost: a command-line host that loads a plug-in bundle through its entry point and
// drives it as a host does.

#include "tools/plughost/Editor.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/Options.h"
#include "tools/plughost/Render.h"
#include "tools/plughost/readers/TerminalText.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// The run's last line waits this long at most for a standard error that takes nothing.
constexpr int cLastLineMilliseconds = 1000;

void sayLast(const std::exception& error) {
    plughost::writeToStandardError("plughost: " + plughost::printable(error.what()) + "\n",
                                   cLastLineMilliseconds);
}

const char cUsage[] =
    "usage: plughost info [--bundle DIR]\n"
    "       plughost render [options] INPUT OUTPUT\n"
    "       plughost editor [options] [INPUT]\n"
    "       plughost help [render|editor|info]\n"
    "INPUT: a mono or stereo audio file (8 to 384 kHz), or impulse[:SECONDS], clicks,\n"
    "       sine:HZ, noise, silence (--length SECONDS at --rate HZ)\n"
    "OUTPUT: a stereo 32-bit float WAV file; input and tail last at most one hour\n"
    "options: --bundle DIR  --type QDsk|QDs1  --rate HZ  --block N|random  --tempo BPM\n"
    "         --meter N/D  --program N  --set NAME=VALUE  --automate NAME@SECONDS=VALUE\n"
    "         --midi FILE.mid  --bypass FROM-TO  --length SECONDS  --tail SECONDS\n"
    "         --state-in FILE  --state-out FILE  -h|--help\n"
    "         -- ends the options: what follows is INPUT (and OUTPUT), even if it begins with -\n"
    "The program (numbered as plughost info lists them) is selected first, then --set\n"
    "applies; NAME is a parameter's name or index, a list VALUE a value's name or index.\n"
    "editor: the plug-in's editor in a window while INPUT (default silence) plays, repeated,\n"
    "        in real time; however the session ends (the window closed or destroyed, the\n"
    "        display lost, the input failing, SIGTERM, SIGINT or SIGHUP) it writes --state-out\n"
    "        and prints each control whose value differs from when the editor opened, then\n"
    "        exits with status 1 unless the window was closed. Options: --bundle --type\n"
    "        --rate --block N --tempo --meter --program --set --state-in --state-out,\n"
    "        and --screenshot FILE.png [--script FILE]: no window; the script's actions\n"
    "        (press X Y [shift|option|command|control|double], drag X Y, release X Y,\n"
    "        move X Y, wait MS) run on script time, then the view at the end of that time\n"
    "        is written as an RGB PNG. The outputs take their names only when all were\n"
    "        written.\n";

} // namespace

int main(int argc, char** argv) {
    // A write beyond the file size limit fails (EFBIG) as on a full disk, so that the run says
    // which file it could not write and leaves no temporary file, instead of dying silently.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        std::fputs(cUsage, stderr);
        return 2;
    }
    if (plughost::asksForHelp(arguments)) {
        std::fputs(cUsage, stdout);
        return 0;
    }
    std::string command = arguments[0];
    arguments.erase(arguments.begin());
    try {
        if (command == "info") {
            std::string bundle = plughost::parseInfoOptions(arguments);
            plughost::printInfo(bundle.empty() ? plughost::defaultBundlePath() : bundle);
        } else if (command == "render") {
            plughost::render(plughost::parseRenderOptions(arguments),
                             plughost::defaultBundlePath());
        } else if (command == "editor") {
            plughost::runEditor(plughost::parseEditorOptions(arguments),
                                plughost::defaultBundlePath());
        } else {
            throw plughost::UsageError("unknown command \"" + command + "\"");
        }
    } catch (const plughost::UsageError& error) {
        sayLast(error);
        return 2;
    } catch (const std::exception& error) {
        // The line echoes values and names from the command line and from files.
        sayLast(error);
        return 1;
    }
    return 0;
}
