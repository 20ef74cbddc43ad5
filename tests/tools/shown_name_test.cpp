// A listed name reaches the terminal as it shows elsewhere, with every character that would hide
// or reorder the line, or that shows nothing, escaped as \xNN byte by byte.

#include "tools/plughost/readers/TerminalText.h"

#include <gtest/gtest.h>

namespace {

// A case whose output differs from its input. In a table row the doubled backslash stands for one
// real backslash, so a single escaped byte in `name` becomes four characters in `shown`: the byte
// 0x07 turns into a backslash, an x, a 0 and a 7. The hex digits are lower case and there are two
// for each byte.
struct Name {
    const char* why;
    // Raw UTF-8, or deliberately broken UTF-8. A hex escape in a literal takes in every hex digit
    // that follows, so a row whose next letter is a to f has to split the literal, as "\xc3\x89"
    // and "chos" do. Built from a plain literal, the string would also end at a zero byte.
    std::string name;
    // The whole expected result, not just the escaped part: characters that stay visible are
    // written as raw bytes between the escapes, as the hieroglyphs are in the U+13430 row.
    std::string shown;
};

// A case with no separate expected text, because the input must come back byte for byte.
struct Plain {
    const char* why;
    std::string name;
};

// Shown as they are: names of every script, and emoji with their selectors and joiners.
const Plain cShownAsTheyAre[] = {
    {"accented", "\xc3\x89"
                 "chos d'\xc3\xa9t\xc3\xa9"},
    {"a combining accent", "Cafe\xcc\x81"},
    {"CJK", "\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe6\xae\x8b\xe9\x9f\xbf"},
    {"Hangul syllables", "\xed\x95\x9c\xea\xb5\xad"},
    {"an emoji", "smile \xf0\x9f\x98\x80"},
    {"an emoji and its colour form", "love \xe2\x9d\xa4\xef\xb8\x8f"},
    {"a family joined", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 family"},
    {"a flag selected and joined", "\xf0\x9f\x8f\xb3\xef\xb8\x8f\xe2\x80\x8d\xf0\x9f\x8c\x88"},
    {"a Persian word with its non-joiner",
     "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x87\xd9\x85"},
    {"spaces of other widths", "wide\xe3\x80\x80gap\xc2\xa0no break"},
    {"Egyptian hieroglyphs", "\xf0\x93\x80\x80\xf0\x93\x80\x81"},
    {"beside the noncharacters", "\xef\xb7\x8f\xef\xb7\xb0 replaced\xef\xbf\xbd"},
};

// Escaped wherever they stand.
const Name cEscaped[] = {
    {"C0", "bell\x07 tab\t line\n", "bell\\x07 tab\\x09 line\\x0a"},
    {"an escape sequence", "\x1b[2Jcleared", "\\x1b[2Jcleared"},
    {"DEL", "delete\x7f", "delete\\x7f"},
    {"C1", "next\xc2\x85 csi\xc2\x9b", "next\\xc2\\x85 csi\\xc2\\x9b"},
    {"U+2028", "line\xe2\x80\xa8separator", "line\\xe2\\x80\\xa8separator"},
    {"U+2029", "paragraph\xe2\x80\xa9separator", "paragraph\\xe2\\x80\\xa9separator"},
    {"U+00AD", "soft\xc2\xadhyphen", "soft\\xc2\\xadhyphen"},
    {"U+115F", "\xe1\x85\x9f", "\\xe1\\x85\\x9f"},
    {"U+1160", "\xe1\x85\xa0", "\\xe1\\x85\\xa0"},
    {"U+3164", "filler\xe3\x85\xa4", "filler\\xe3\\x85\\xa4"},
    {"U+FFA0", "half\xef\xbe\xa0", "half\\xef\\xbe\\xa0"},
    {"U+180E", "mongolian\xe1\xa0\x8e", "mongolian\\xe1\\xa0\\x8e"},
    {"U+2060", "word\xe2\x81\xa0joiner", "word\\xe2\\x81\\xa0joiner"},
    {"U+2061 to U+2064", "f\xe2\x81\xa1x\xe2\x81\xa4y", "f\\xe2\\x81\\xa1x\\xe2\\x81\\xa4y"},
    {"U+FEFF", "\xef\xbb\xbforder mark", "\\xef\\xbb\\xbforder mark"},
    {"tags", "tag\xf3\xa0\x81\x81\xf3\xa0\x81\xbf", "tag\\xf3\\xa0\\x81\\x81\\xf3\\xa0\\x81\\xbf"},
    {"U+200E and U+200F", "\xe2\x80\x8emarks\xe2\x80\x8f", "\\xe2\\x80\\x8emarks\\xe2\\x80\\x8f"},
    {"U+061C", "arabic\xd8\x9c", "arabic\\xd8\\x9c"},
    {"U+202A to U+202E", "\xe2\x80\xaa\xe2\x80\xae", "\\xe2\\x80\\xaa\\xe2\\x80\\xae"},
    {"U+2066 to U+2069", "\xe2\x81\xa6isolated\xe2\x81\xa9",
     "\\xe2\\x81\\xa6isolated\\xe2\\x81\\xa9"},
    {"U+200B", "zero\xe2\x80\x8bwidth", "zero\\xe2\\x80\\x8bwidth"},
    {"U+13430 to U+1343F", "\xf0\x93\x80\x80\xf0\x93\x90\xb0\xf0\x93\x80\x81\xf0\x93\x90\xbf",
     "\xf0\x93\x80\x80\\xf0\\x93\\x90\\xb0\xf0\x93\x80\x81\\xf0\\x93\\x90\\xbf"},
    {"U+1BCA0 to U+1BCA3", "short\xf0\x9b\xb2\xa0hand\xf0\x9b\xb2\xa3",
     "short\\xf0\\x9b\\xb2\\xa0hand\\xf0\\x9b\\xb2\\xa3"},
    {"U+FFF9 to U+FFFB", "\xef\xbf\xb9note\xef\xbf\xbb", "\\xef\\xbf\\xb9note\\xef\\xbf\\xbb"},
    {"U+FDD0 to U+FDEF",
     "non\xef\xb7\x90"
     "char\xef\xb7\xaf",
     "non\\xef\\xb7\\x90char\\xef\\xb7\\xaf"},
    {"U+FFFE and U+FFFF", "\xef\xbf\xbereversed\xef\xbf\xbf",
     "\\xef\\xbf\\xbereversed\\xef\\xbf\\xbf"},
    {"U+1FFFE and U+10FFFF", "\xf0\x9f\xbf\xbe\xf4\x8f\xbf\xbf",
     "\\xf0\\x9f\\xbf\\xbe\\xf4\\x8f\\xbf\\xbf"},
    {"bytes that are not UTF-8", "\xff lone\x80 overlong\xc0\xaf cut\xe2\x82",
     "\\xff lone\\x80 overlong\\xc0\\xaf cut\\xe2\\x82"},
    {"a surrogate and beyond U+10FFFF", "\xed\xa0\x80\xf4\x90\x80\x80",
     "\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80"},
};

// Escaped where they attach to nothing shown, and then they would show nothing.
const Name cUnattached[] = {
    {"a joiner first", "\xe2\x80\x8dname", "\\xe2\\x80\\x8dname"},
    {"a joiner last", "name\xe2\x80\x8d", "name\\xe2\\x80\\x8d"},
    {"a non-joiner beside a space", "a \xe2\x80\x8c b", "a \\xe2\\x80\\x8c b"},
    {"joiners doubled", "a\xe2\x80\x8d\xe2\x80\x8d b", "a\\xe2\\x80\\x8d\\xe2\\x80\\x8d b"},
    {"a joiner after a hidden character", "\xe2\x80\x8b\xe2\x80\x8dx",
     "\\xe2\\x80\\x8b\\xe2\\x80\\x8dx"},
    {"a selector first", "\xef\xb8\x8fname", "\\xef\\xb8\\x8fname"},
    {"a selector after a space", "name \xef\xb8\x8f", "name \\xef\\xb8\\x8f"},
    {"a selector after a control", "\x07\xef\xb8\x8f", "\\x07\\xef\\xb8\\x8f"},
    {"a selector after a selector", "\xe2\x9d\xa4\xef\xb8\x8f\xef\xb8\x8e",
     "\xe2\x9d\xa4\xef\xb8\x8f\\xef\\xb8\\x8e"},
    {"a supplementary selector first", "\xf3\xa0\x84\x80", "\\xf3\\xa0\\x84\\x80"},
};

TEST(ShownName, NamesOfEveryScriptShowAsTheyAre) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row, and
    // `why` tells apart names that may look alike on screen.
    for (const Plain& name : cShownAsTheyAre)
        EXPECT_EQ(plughost::shownName(name.name), name.name) << name.why;
}

TEST(ShownName, WhatWouldHideOrReorderTheLineOrShowsNothingIsEscaped) {
    // Escaping works on bytes, not code points: U+2028 is e2 80 a8 and comes out as three escapes,
    // twelve characters. Malformed input is covered too: in the last bytes of "cut", e2 82 begins
    // a three-byte sequence that the string ends before completing, and both bytes are escaped
    // while the letters before them stay.
    for (const Name& name : cEscaped)
        EXPECT_EQ(plughost::shownName(name.name), name.shown) << name.why;
}

TEST(ShownName, SelectorsAndJoinersAttachedToNothingShownAreEscaped) {
    // The result depends on the neighbours. After the heart e2 9d a4 the first selector stays, but
    // a second one has only a selector before it and is escaped. A joiner needs something shown on
    // both sides, so it is escaped at either end of a name, and two in a row are both escaped even
    // after a letter.
    for (const Name& name : cUnattached)
        EXPECT_EQ(plughost::shownName(name.name), name.shown) << name.why;
}

} // namespace
