// plughost: a command-line host that loads a plug-in bundle through its entry point and
// drives it as a host does.

#include "tools/plughost/HostError.h"
#include "tools/plughost/Options.h"
#include "tools/plughost/Render.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

const char cUsage[] =
    "usage: plughost info [--bundle DIR]\n"
    "       plughost render [options] INPUT OUTPUT\n"
    "INPUT: an audio file, or impulse[:SECONDS], clicks, sine:HZ, noise, silence\n"
    "OUTPUT: a stereo 32-bit float WAV file\n"
    "options: --bundle DIR  --type QDsk|QDs1  --rate HZ  --block N|random  --tempo BPM\n"
    "         --meter N/D  --program N  --set NAME=VALUE  --automate NAME@SECONDS=VALUE\n"
    "         --midi FILE.mid  --bypass FROM-TO  --length SECONDS  --tail SECONDS\n"
    "         --state-in FILE  --state-out FILE\n";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
        std::fputs(cUsage, arguments.empty() ? stderr : stdout);
        return arguments.empty() ? 2 : 0;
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
        } else {
            throw plughost::UsageError("unknown command \"" + command + "\"");
        }
    } catch (const plughost::UsageError& error) {
        std::fprintf(stderr, "plughost: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plughost: %s\n", error.what());
        return 1;
    }
    return 0;
}
