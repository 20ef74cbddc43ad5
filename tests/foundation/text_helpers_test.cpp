/*
 * Checks the conversions between text and numbers or dates, and the comparing and splitting of
 * strings. Tables pair input text with exact results, with stress on malformed and extreme input.
 * The float conversions must use a decimal point whatever the C locale says, and one test switches
 * the locale to check this. The other tests rely on that switch being undone.
 */
#include "foundation/Helpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The return value tells whether the whole text was a number, and the output receives what could
// be read from its start. Empty text counts as a whole 0, but blanks alone do not.
TEST(StrToFloat, Cases) {
    struct Case {
        const char* text;
        bool whole;
        double value;
    } cases[] = {
        {"", true, 0.0},     {"1.5", true, 1.5},   {"  -2.25", true, -2.25}, {"1e3", true, 1000.0},
        {"0.1", true, 0.1},  {"1.5 ", false, 1.5}, {"3abc", false, 3.0},     {"abc", false, 0.0},
        {"   ", false, 0.0}, {"1,5", false, 1.0},
    };
    for (const Case& c : cases) {
        // No case expects -99, so it would show up if the function left the output unset.
        double value = -99.0;
        EXPECT_EQ(strToFloat(c.text, value), c.whole) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        // The default replaces even a partly read number: "3abc" reads as 3 above but gives -7
        // here.
        EXPECT_EQ(strToFloatDef(c.text, -7.0), c.whole ? c.value : -7.0) << '"' << c.text << '"';
    }
}

// Unlike strToFloatDef, trailing text is accepted, so "12abc" gives 12. The default appears when
// no digits follow the optional blanks and sign.
TEST(StrToIntDef, Cases) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"12", 12},
        {"12abc", 12},
        {"  42", 42},
        {"-7", -7},
        {"+5", 5},
        {"", -1},
        {"abc", -1},
        {"+", -1},
        {"- 5", -1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999", INT_MAX}, // out of range: the nearest int
        {"3.9", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strToIntDef(c.text, -1), c.expected) << '"' << c.text << '"';
}

TEST(IntToStr, Cases) {
    EXPECT_EQ(intToStr(0), "0");
    EXPECT_EQ(intToStr(-42), "-42");
    EXPECT_EQ(intToStr(INT_MIN), "-2147483648");
}

TEST(FloatToStr, Cases) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(floatToStr(inf, "%.15lg"), "INF");
    EXPECT_EQ(floatToStr(-inf, "%.15lg"), "-INF");
    // NaN shares the text of minus infinity.
    EXPECT_EQ(floatToStr(std::numeric_limits<double>::quiet_NaN(), "%.15lg"), "-INF");
    EXPECT_EQ(floatToStr(0.1, "%.15lg"), "0.1");
    EXPECT_EQ(floatToStr(-2.5, "%.2f"), "-2.50");
    EXPECT_EQ(floatToStr(440.0, "%g Hz"), "440 Hz");
    EXPECT_EQ(floatToStr(DBL_MAX, "%.3lg"), "1.8e+308");
    EXPECT_EQ(floatToStr(-DBL_MAX, "%.3lg"), "-1.8e+308");
    // DBL_MAX has 309 digits before the point, and the point and six decimals bring the length to
    // 316.
    EXPECT_EQ(floatToStr(DBL_MAX, "%f").size(), 316u); // longer than any fixed buffer
}

TEST(NumberText, KeepsThePointUnderADecimalCommaLocale) {
    const char* german = nullptr;
    // Takes the first of these locales that is installed, as setlocale returns null for the
    // others.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name)) {
            german = name;
            break;
        }
    if (!german)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    double value = 0.0;
    bool whole = strToFloat("1.5", value);
    std::string text = floatToStr(1.5, "%g");
    // The results are collected first and the locale is reset before any check, so a failure
    // cannot carry the comma into later tests.
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(whole);
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(text, "1.5");
}

TEST(DateToStr, Cases) {
    auto date = [](int year, int month, int day) {
        // In std::tm years count from 1900 and months from 0, so 109 and 2 stand for March 2009.
        std::tm record{};
        record.tm_year = year;
        record.tm_mon = month;
        record.tm_mday = day;
        return record;
    };
    EXPECT_EQ(dateToStr(date(109, 2, 5)), "March 5, 2009");
    EXPECT_EQ(dateToStr(date(124, 0, 31)), "January 31, 2024");
    EXPECT_EQ(dateToStr(date(99, 11, 24)), "December 24, 1999");
    EXPECT_EQ(dateToStr(date(0, -3, 1)), "January 1, 1900");  // month clamped
    EXPECT_EQ(dateToStr(date(0, 12, 1)), "December 1, 1900"); // month clamped
    // INT_MAX + 1900 does not fit in an int, so the year has to be added in a wider type.
    EXPECT_EQ(dateToStr(date(INT_MAX, 4, 1)), "May 1, 2147485547");
}

// The result is exactly -1, 0 or 1. Folding to lower case decides the "_" case: "_" is 0x5F,
// between "A" at 0x41 and "a" at 0x61.
TEST(CompareText, Cases) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"abc", "ABD", -1}, {"ab", "AB", 0},
        {"ab", "abc", -1},  {"abc", "ab", 1},
        {"", "", 0},        {"", "a", -1},
        {"B", "a", 1},      {"Zebra", "apple", 1},
        {"_", "A", -1},    // letters fold to lower case, which orders after "_"
        {"\x80", "a", -1}, // bytes from 0x80 order before all ASCII
        {"a", "\xE9", 1},   {"\xC3\xA9", "\xC3\x89", 1}, // only ASCII letters fold
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareText(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
}

// The number of parts is one more than the number of delimiters, so empty text still gives one
// empty part.
TEST(SplitString, Cases) {
    using Parts = std::vector<std::string>;
    struct Case {
        const char* text;
        Parts expected;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"abc", {"abc"}},
        {"", {""}},
        {",", {"", ""}},
    };
    for (const Case& c : cases) {
        // The leftover entries show that splitString replaces the old contents and does not append
        // to them.
        Parts parts = {"left", "over"};
        splitString(c.text, parts, ',');
        EXPECT_EQ(parts, c.expected) << '"' << c.text << '"';
    }
}
