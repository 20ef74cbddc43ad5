// A run's outputs take their names together: when a later one cannot, the earlier ones give back
// what their names held before, the replaced file's bytes and permissions included.

#include "support/TemporaryHome.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/OutputSet.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace tools_test;

namespace {

// The run's folder, with nothing else in it.
struct RunFolder {
    RunFolder() { std::filesystem::create_directory(root()); }
    std::string root() const { return home.path("run"); }
    std::string path(const std::string& name) const { return root() + "/" + name; }
    TemporaryHome home;
};

void writeOutput(plughost::OutputFile& file, const std::string& text) {
    file.write(std::vector<uint8_t>(text.begin(), text.end()));
    file.finish();
}

TEST(OutputSet, AFailedLaterOutputGivesTheEarlierNamesBackWhatTheyHeld) {
    RunFolder home;
    std::ofstream(home.path("state.bin")) << "old state";
    chmod(home.path("state.bin").c_str(), 0640);
    {
        plughost::OutputSet outputs;
        writeOutput(outputs.add(home.path("state.bin"), "state file"), "new state");
        writeOutput(outputs.add(home.path("fresh.bin"), "state file"), "fresh");
        writeOutput(outputs.add(home.path("out.wav"), ""), "audio");
        // Something else takes the last name while the run is writing.
        std::filesystem::create_directory(home.path("out.wav"));
        EXPECT_THROW(outputs.commit(), plughost::HostError);
    }
    EXPECT_EQ(readText(home.path("state.bin")), "old state");
    struct stat info;
    ASSERT_EQ(stat(home.path("state.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_FALSE(std::filesystem::exists(home.path("fresh.bin")));
    EXPECT_EQ(folderEntries(home.root()), (std::vector<std::string>{"out.wav", "state.bin"}));
}

TEST(OutputSet, WhenAllTakeTheirNamesNothingOfTheReplacedFilesStays) {
    RunFolder home;
    std::ofstream(home.path("state.bin")) << "old state";
    {
        plughost::OutputSet outputs;
        writeOutput(outputs.add(home.path("state.bin"), "state file"), "new state");
        writeOutput(outputs.add(home.path("out.wav"), ""), "audio");
        outputs.commit();
    }
    EXPECT_EQ(readText(home.path("state.bin")), "new state");
    EXPECT_EQ(readText(home.path("out.wav")), "audio");
    EXPECT_EQ(folderEntries(home.root()), (std::vector<std::string>{"out.wav", "state.bin"}));
}

} // namespace
