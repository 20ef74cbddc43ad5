/*
 * Writes a shell script into the home, puts it first on PATH and reads back what its runs leave
 * there. The home is held by reference, so it must outlive this object.
 */
#include "support/StandInOpener.h"

#include "foundation/System.h"
#include "support/ChildSignals.h"
#include "support/FileContents.h"

#include <filesystem>
#include <sys/stat.h>

StandInOpener::StandInOpener(TemporaryHome& home) : home(home) {
    std::filesystem::create_directories(home.path("bin"));
    const std::string opener = home.path("bin/xdg-open");
    // The signals file is replaced at each start, while the log grows by a line.
    writeTextFile(opener, "#!/bin/sh\n{\n" + std::string(cPrintSignals) + "} > '" + signalsPath() +
                              "'\nprintf '%s|%s\\n' \"$#\" \"$*\" >> '" + log() + "'\n");
    chmod(opener.c_str(), 0755);
    home.setVariable("PATH", (home.path("bin") + ":/usr/bin:/bin").c_str());
}

std::string StandInOpener::log() const {
    return home.path("opened.log");
}

std::string StandInOpener::signalsPath() const {
    return home.path("opener-signals.txt");
}

std::string StandInOpener::signals() const {
    return readTextFile(signalsPath());
}

std::string StandInOpener::waitForLine(const std::string& line) const {
    for (int i = 0; i < 1000; ++i) {
        std::string text = readTextFile(log());
        // The newline keeps a longer or half-written line from matching: "1|a" is not found in
        // "1|ab".
        if (text.find(line + "\n") != std::string::npos)
            return text;
        sleepCurrentThread(10);
    }
    return readTextFile(log());
}
