// The readable sources of the factory content: names, option names, own values and display
// texts resolve exactly, and anything else is an error naming its line.
#include "engine/DuskvalePlugin.h"

#include "resources/factory/FactorySource.h"
#include "resources/support/InstalledBundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using factory::Assignment;
using factory::SourceError;

namespace {

// Resolves source lines against the parameters of a real engine. GoogleTest builds a new fixture
// for each test, so every test starts with its own plugin.
class FactorySource : public ::testing::Test {
protected:
    std::vector<AbstractPluginParameter*> all() {
        std::vector<AbstractPluginParameter*> result;
        for (int i = 0; i < plugin.getNumParameters(); ++i)
            result.push_back(plugin.getParameter(i));
        return result;
    }
    // Expects exactly one assignment in the line. ASSERT macros cannot be used in a function that
    // returns a value, so an empty result is reported by EXPECT and then guarded; the -1 returned
    // matches none of the values the tests ask for.
    float value(const std::string& line) {
        std::vector<Assignment> a = factory::readPresetSource(line, "test.txt", all());
        EXPECT_EQ(a.size(), 1u);
        return a.empty() ? -1.0f : a[0].value;
    }
    // The message of the error a source raises; empty when it raises none.
    std::string error(const std::string& text,
                      const std::vector<AbstractPluginParameter*>* parameters = nullptr) {
        // Only SourceError becomes a message. Another exception type leaves this function and
        // fails the test, so it cannot pass for an expected error.
        try {
            factory::readPresetSource(text, "test.txt", parameters ? *parameters : all());
        } catch (const SourceError& e) {
            return e.what();
        }
        return std::string();
    }

    DuskvalePlugin plugin;
};

} // namespace

TEST_F(FactorySource, EachFormOfValue) {
    // The text mixes a comment, a blank line, indentation, trailing spaces and a carriage return
    // before the line feed; just the three assignments may come out, in source order.
    std::vector<Assignment> a =
        factory::readPresetSource("# a comment\n\n  Delay Left Sync = Half Note  \r\nWet Level = "
                                  "0.25\nSlot 3 Target = Wet Pan\n",
                                  "test.txt", all());
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].parameter, &plugin.delayLeft.sync);
    EXPECT_EQ(a[0].value, float(DelaySync::HalfNote));
    EXPECT_EQ(a[1].parameter, &plugin.wetLevel);
    EXPECT_EQ(a[1].value, 0.25f);
    EXPECT_EQ(a[2].value, 27.0f); // target 26 + 1
    // An option resolves to its stored value, not to the sense of its name: "Enabled" is 0 for
    // Receive Midi.
    EXPECT_EQ(value("Filter 1 Characteristic = Quellmark Lumo"), 0.0f);
    EXPECT_EQ(value("Receive Midi = Enabled"), 0.0f);
}

struct ShownCase {
    const char* line;
    const char* shows; // what the parameter then shows
};

// Inherits the fixture for its plugin and parameter list, and adds the table row as the test
// parameter.
class FactorySourceShows : public FactorySource, public ::testing::WithParamInterface<ShownCase> {};

// The value found shows the text written, at the display's precision.
TEST_P(FactorySourceShows, TheValueShowsTheText) {
    const ShownCase c = GetParam();
    std::vector<Assignment> a = factory::readPresetSource(c.line, "test.txt", all());
    // Has to stop the test on a wrong count, because the next line reads the first element.
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].parameter->convertValueToString(a[0].value), c.shows);
}

// The second text is the display's own form, which can have more decimals than the source: "375
// ms" shows as "375.0 ms" and "7 Hz" as "7.000 Hz". "-INF dB" and "Note" cover texts that are not
// plain numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, FactorySourceShows,
    ::testing::Values(ShownCase{"Delay Left Delay Time shows 375.0 ms", "375.0 ms"},
                      ShownCase{"Delay Left Delay Time shows 375 ms", "375.0 ms"},
                      ShownCase{"Delay Left Delay Offset shows 1.500", "1.500"},
                      ShownCase{"Filter 1 Freq shows 2500 Hz", "2500.000 Hz"},
                      ShownCase{"Wet Level shows -6.00 dB", "-6.00 dB"},
                      ShownCase{"Wet Level shows -INF dB", "-INF dB"},
                      ShownCase{"EG Attack shows 0.005 sec", "0.005 sec"},
                      ShownCase{"LFO 2 Frequency shows 7 Hz", "7.000 Hz"},
                      ShownCase{"Delay Left Sync shows Note", "Note"}));

// Several values can share one rounded text, as 0.9996 also reads 1.000 at three decimals. At the
// ends of a range the exact limit is required, hence the comparison without tolerance. The results
// are normalized: 10.0 ms, the shortest delay time, is 0.
TEST_F(FactorySource, TheEndsOfARangeAreTakenExactly) {
    EXPECT_EQ(value("Slot 1 Level shows 1.000"), 1.0f);
    EXPECT_EQ(value("Wet Level shows 0.00 dB"), 1.0f);
    EXPECT_EQ(value("Delay Left Delay Time shows 10.0 ms"), 0.0f);
    EXPECT_EQ(value("Dry Level shows -INF dB"), 0.0f);
}

TEST_F(FactorySource, AnythingUnresolvedIsAnErrorOnItsLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"Delay Left Feedbak = 0.5", "test.txt:1: no parameter 'Delay Left Feedbak' here"},
        {"Wet Level = 0.5\n\nWet Level = 0.2", "test.txt:3: 'Wet Level' is named twice"},
        {"Wet Level = 1.5", "test.txt:1: '1.5' is outside"},
        {"Wet Level = loud", "test.txt:1: 'loud' is not a number"},
        {"Delay Left Sync = Eighth", "test.txt:1: 'Eighth' is not one of 'Free', 'Two Notes'"},
        {"Delay Left Sync = 2", "test.txt:1: '2' is not one of"},
        {"Delay Left Delay Time shows 6000.0 ms", "test.txt:1: no value shows '6000.0 ms'"},
        {"Delay Left Delay Time shows 375.0 s", "test.txt:1: the display shows 'ms', not 's'"},
        {"Delay Left Delay Time shows 375.04 ms", "test.txt:1: no value shows '375.04 ms'"},
        {"Delay Left Delay Time shows long", "test.txt:1: 'long' does not start with a number"},
        {"# fine\nDelay Left Delay Time 375", "test.txt:2: expected 'NAME = VALUE'"},
    };
    for (const Case& c : cases) {
        std::string message = error(c.text);
        // rfind with position 0 tests for a prefix, so a message may go on after the expected
        // part. A source that raises no error gives an empty message, which fails as well.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.text << "\n  gave: " << message;
    }
}

// A component preset may name only the parameters of its section.
TEST_F(FactorySource, ASectionKnowsOnlyItsOwnParameters) {
    // The list passed to the reader decides which names exist, so the same plugin can be read
    // through a single section. LFO 1 Polarity is refused despite its matching prefix, because it
    // is not in this collection.
    ParameterCollection* lfo = plugin.getCollection(DuskvalePlugin::cCollectionLFO1);
    std::vector<AbstractPluginParameter*> section;
    for (int i = 0; i < lfo->getNumParameters(); ++i)
        section.push_back(lfo->getParameter(i));
    EXPECT_EQ(error("LFO 1 WaveForm = Sine", &section), "");
    EXPECT_EQ(error("LFO 1 Polarity = Mono-polar", &section),
              "test.txt:1: no parameter 'LFO 1 Polarity' here");
    EXPECT_EQ(error("LFO 2 WaveForm = Sine", &section),
              "test.txt:1: no parameter 'LFO 2 WaveForm' here");
}

TEST_F(FactorySource, ControllerMapLines) {
    std::vector<factory::ControllerAssignment> map = factory::readControllerMapSource(
        "# learn map\nCC 74 = Filter 1 Freq\nCC 0 = Wet Level\n", "map.txt", plugin);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].controller, 74);
    EXPECT_EQ(map[0].parameterIndex, plugin.filter1.freq.getIndex());
    EXPECT_EQ(map[1].controller, 0);
    struct Case {
        const char* text;
        const char* message;
    };
    // Controller 0 is accepted above, while -1 and 127 are refused. The last two rows keep the map
    // one to one: neither a controller nor a parameter may appear twice, and the error names the
    // second line.
    const Case cases[] = {
        {"CC 127 = Wet Level", "map.txt:1: 'CC 127' is not a controller"},
        {"CC -1 = Wet Level", "map.txt:1: 'CC -1' is not a controller"},
        {"Control 7 = Wet Level", "map.txt:1: 'Control 7' is not a controller"},
        {"CC 7 = Wet Levels", "map.txt:1: no parameter 'Wet Levels'"},
        {"CC 7 = Wet Level\nCC 7 = Dry Level", "map.txt:2: 'CC 7' is connected twice"},
        {"CC 7 = Wet Level\nCC 8 = Wet Level", "map.txt:2: 'Wet Level' has a controller already"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a case raising no error is compared with an empty text,
        // not with the message of the case before.
        std::string message;
        try {
            factory::readControllerMapSource(c.text, "map.txt", plugin);
        } catch (const SourceError& e) {
            message = e.what();
        }
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.text << "\n  gave: " << message;
    }
}
