/*
 * Checks the string helpers: ASCII-only case folding and case-blind comparison, prefix tests and
 * concatenation, replace-all from a start offset, printf-style formatting with fixed length caps,
 * lenient and strict number parsing, and UTF-8 sequence decoding and validation. Most tests walk a
 * table of cases under SCOPED_TRACE so that a failing row is named.
 */
#include "Runtime/Utilities/Word.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

using namespace Velto;

TEST(WordTests, CaseChangesOnlyAsciiLetters)
{
    struct CharCase {
        char input;
        char lower;
        char upper;
    };
    // The bytes just outside A-Z and a-z ('@', '[', '`', '{'), a digit and a byte above 0x7F must
    // pass through unchanged, so only the ASCII letters change.
    const CharCase cases[] = {
        {'A', 'a', 'A'}, {'Z', 'z', 'Z'}, {'a', 'a', 'A'}, {'z', 'z', 'Z'}, {'@', '@', '@'},
        {'[', '[', '['}, {'`', '`', '`'}, {'{', '{', '{'}, {'5', '5', '5'}, {'\xC4', '\xC4', '\xC4'},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.input));
        EXPECT_EQ(ToLower(c.input), c.lower);
        EXPECT_EQ(ToUpper(c.input), c.upper);
    }
    EXPECT_EQ(ToLowerString("Hello, World! \xC4"), "hello, world! \xC4");
    EXPECT_EQ(ToUpperString("Hello, World! \xE4"), "HELLO, WORLD! \xE4");
    std::string text = "mainData level0";
    ToUpperInPlace(text);
    EXPECT_EQ(text, "MAINDATA LEVEL0");
}

TEST(WordTests, CompareNoCase)
{
    struct CompareCase {
        const char* a;
        const char* b;
        int expected;
    };
    // On a mismatch the result is the difference of the folded bytes, with upper case folded to
    // lower ("ABD" against "abc" gives 'd' - 'c'), and a shorter string compares as its
    // terminating zero, so "ab" against "abc" gives 0 - 'c'.
    const CompareCase cases[] = {
        {"velto", "VELTO", 0},
        {"MainCamera", "maincamera", 0},
        {"", "", 0},
        {"abc", "abd", 'c' - 'd'},
        {"ABD", "abc", 'd' - 'c'},
        {"ab", "abc", -'c'},
        {"abc", "AB", 'c'},
        {"a[", "A{", '[' - '{'},   // only letters fold
        {"\xC4", "\xE4", 0xC4 - 0xE4},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(CompareNoCase(c.a, c.b), c.expected);
    }
}

TEST(WordTests, StringStartsWith)
{
    struct PrefixCase {
        const char* text;
        const char* prefix;
        bool expected;
    };
    // An empty prefix matches any text, even an empty one, and matching is case-sensitive:
    // "Level1" does not start with "level".
    const PrefixCase cases[] = {
        {"sharedassets0.assets", "sharedassets", true},
        {"level1", "level1", true},
        {"level", "level1", false},
        {"Level1", "level", false},
        {"anything", "", true},
        {"", "", true},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.prefix);
        EXPECT_EQ(StringStartsWith(c.text, c.prefix), c.expected);
    }
    EXPECT_EQ(ConcatStrings("Data/", "mainData"), "Data/mainData");
    EXPECT_EQ(ConcatStrings("", ""), "");
}

TEST(WordTests, ReplaceAllInString)
{
    struct ReplaceCase {
        const char* name;
        const char* text;
        const char* find;
        const char* replace;
        size_t start;
        const char* expected;
    };
    // Scanning resumes after each inserted replacement, so "aaa" with a -> aa gives six a's
    // instead of looping; an empty find is refused rather than matching everywhere; start 1 skips
    // the first "ab" of "abab"; a start beyond the length leaves the text alone.
    const ReplaceCase cases[] = {
        {"every occurrence", "a.b.c", ".", "::", 0, "a::b::c"},
        {"replacement holding find is not replaced again", "aaa", "a", "aa", 0, "aaaaaa"},
        {"empty find changes nothing", "xx", "", "y", 0, "xx"},
        {"from the start position", "abab", "ab", "x", 1, "abx"},
        {"removal", "hello", "l", "", 0, "heo"},
        {"start past the end", "abc", "a", "b", 10, "abc"},
        {"no occurrence", "abc", "d", "e", 0, "abc"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        ReplaceAllInString(text, c.find, c.replace, c.start);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(WordTests, FormatStringCutsAt10239Characters)
{
    EXPECT_EQ(FormatString("%s %d %.2f", "level", 3, 0.5), "level 3 0.50");
    EXPECT_EQ(FormatString("%s", ""), "");
    struct LengthCase {
        size_t argument;
        size_t expected;
    };
    // Results stop at 10239 characters: arguments of 10240 and more are cut to that, 10238 passes
    // whole, and the part kept is the argument's start.
    const LengthCase cases[] = {{20000, 10239}, {10240, 10239}, {10239, 10239}, {10238, 10238}};
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.argument);
        const std::string argument(c.argument, 'x');
        const std::string result = FormatString("%s", argument.c_str());
        EXPECT_EQ(result.size(), c.expected);
        EXPECT_EQ(result, argument.substr(0, c.expected));
    }
}

TEST(WordTests, FormatIntCutsAt254Characters)
{
    EXPECT_EQ(FormatInt(42, "%05d"), "00042");
    EXPECT_EQ(FormatInt(-7, "%d"), "-7");
    EXPECT_EQ(FormatInt(255, "%x"), "ff");
    // %0300d asks for 300 digits, but the result is cut to its first 254 characters.
    const std::string wide = FormatInt(1, "%0300d");
    EXPECT_EQ(wide.size(), 254u);
    EXPECT_EQ(wide, std::string(254, '0'));
}

TEST(WordTests, StringToNumbers)
{
    struct NumberCase {
        const char* text;
        long expectedLong;
        int expectedInt;
    };
    // Leading whitespace and a sign are taken and parsing stops at the first non-digit; no digits
    // gives 0, "0x10" reads only the leading 0, and the int version clamps to INT_MAX and INT_MIN
    // where the long keeps the full value.
    const NumberCase cases[] = {
        {"42", 42, 42},
        {"  -42abc", -42, -42},
        {"+7", 7, 7},
        {"\t12", 12, 12},
        {"abc", 0, 0},
        {"", 0, 0},
        {"0x10", 0, 0},
        {"99999999999", 99999999999L, INT_MAX},
        {"-99999999999", -99999999999L, INT_MIN},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringToLong(c.text), c.expectedLong);
        EXPECT_EQ(StringToInt(c.text), c.expectedInt);
    }
}

TEST(WordTests, WholeWordsParseStrictly)
{
    struct WordCase {
        const char* text;
        bool isInteger;   // within [-100, 100]
        int64_t integer;
        bool isFloat;
        float real;
    };
    // Strict parsing needs the whole text to be a number, so a trailing space or a leading letter
    // fails; 101 fails only the integer range check, and inf and nan spellings are refused as
    // floats.
    const WordCase cases[] = {
        {"42", true, 42, true, 42.0f},
        {"-100", true, -100, true, -100.0f},
        {"101", false, 0, true, 101.0f},          // outside the integer range
        {"2.5", false, 0, true, 2.5f},
        {"1e3", false, 0, true, 1000.0f},
        {"", false, 0, false, 0.0f},
        {"7 ", false, 0, false, 0.0f},           // anything after the number
        {"x1", false, 0, false, 0.0f},
        {"1e39", false, 0, false, 0.0f},         // beyond the float range
        {"inf", false, 0, false, 0.0f},
        {"nan", false, 0, false, 0.0f},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t integer = 0;
        EXPECT_EQ(ParseWholeInteger(c.text, -100, 100, integer), c.isInteger);
        if (c.isInteger) {
            EXPECT_EQ(integer, c.integer);
        }
        float real = 0.0f;
        EXPECT_EQ(ParseWholeFloat(c.text, real), c.isFloat);
        if (c.isFloat) {
            EXPECT_EQ(real, c.real);
        }
    }
    // A double holds 1e39, which the float parse above refused as out of range.
    double huge = 0.0;
    EXPECT_TRUE(ParseWholeReal("1e39", huge));
    EXPECT_EQ(huge, 1e39);
}

TEST(WordTests, UTF8SequenceLengthTakesOnlyWellFormedSequences)
{
    struct SequenceCase {
        const char* name;
        std::string_view text;
        size_t length;
        uint32_t codePoint;   // 0 where no sequence starts
    };
    // Length 0 marks bytes that start no well-formed sequence: stray continuation bytes, bytes
    // unused by UTF-8, a lead followed by a non-continuation or by the end, overlong encodings,
    // surrogates and values past U+10FFFF; a lone zero byte is a valid one-byte sequence.
    const SequenceCase cases[] = {
        {"ASCII", "a", 1, 'a'},
        {"zero byte", std::string_view("\0", 1), 1, 0},
        {"two bytes", "\xC3\xA9", 2, 0xE9},
        {"C1 control", "\xC2\x9B", 2, 0x9B},
        {"three bytes", "\xE2\x82\xAC", 3, 0x20AC},
        {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
        {"the last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"continuation byte", "\x80", 0, 0},
        {"byte of no sequence", "\xFF", 0, 0},
        {"lead without its continuation", "\xC3(", 0, 0},
        {"cut short by the end", "\xF0\x9F\x98", 0, 0},
        {"overlong two bytes", "\xC0\xAF", 0, 0},
        {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
        {"surrogate", "\xED\xA0\x80", 0, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"empty text", "", 0, 0},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UTF8SequenceLength(c.text, 0), c.length);
        // Starts at 1 so the test shows that a failed decode writes 0 rather than leaving the
        // value as it was.
        uint32_t codePoint = 1;
        EXPECT_EQ(DecodeUTF8Sequence(c.text, 0, codePoint), c.length);
        EXPECT_EQ(codePoint, c.codePoint);
        // Each text is one sequence or none: the whole is UTF-8 when it is.
        EXPECT_EQ(IsValidUTF8(c.text), c.length == c.text.size());
    }
    // The offset sets where decoding starts: index 1 is the two-byte sequence, and index 3 is the
    // end of the text, which gives 0.
    EXPECT_EQ(UTF8SequenceLength("a\xC3\xA9", 1), 2u);
    EXPECT_EQ(UTF8SequenceLength("a\xC3\xA9", 3), 0u);
    EXPECT_TRUE(IsValidUTF8("Caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_FALSE(IsValidUTF8("VELTO \xFF\xFE SHOOTER"));
}
