/*
 * Tests check that GUIDToString writes each of the four 32-bit words as eight lowercase hex
 * digits, lowest nibble first. StringToGUID must reverse this, accepting either case for exactly
 * 32 hex digits and leaving the output untouched otherwise. NewGUID must yield distinct version 4
 * UUIDs.
 */
#include "Runtime/Utilities/GUID.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace Velto;

TEST(GUIDTests, ToStringWritesEachWordLowestNibbleFirst)
{
    struct TextCase {
        GUID guid;
        const char* expected;
    };
    const TextCase cases[] = {
        {{{0, 0, 0, 0}}, "00000000000000000000000000000000"},
        {{{0, 0, 0, 1}}, "000000000000000000000000" "1" "0000000"},
        {{{0x12345678, 0, 0, 0}}, "87654321" "000000000000000000000000"},
        {{{0xABCDEF01, 0x10, 0xF0000000, 0xFFFFFFFF}}, "10fedcba" "01000000" "0000000f" "ffffffff"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(GUIDToString(c.guid), c.expected);
        GUID parsed;
        ASSERT_TRUE(StringToGUID(c.expected, parsed));
        EXPECT_EQ(GUIDToString(parsed), c.expected);
    }
}

TEST(GUIDTests, StringToGUIDTakesExactly32HexDigits)
{
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"10FEDCBA010000000000000FFFFFFFFF", true},
        {"10fedcba01000000000000ffffffff", false},     // 30 digits
        {"10fedcba01000000000000fffffffffff0", false}, // 34 digits
        {"10fedcba0100000000000g0fffffffff", false},   // not a digit
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Sevens mark the output, so a rejected string must leave them in place.
        GUID guid {{7, 7, 7, 7}};
        EXPECT_EQ(StringToGUID(c.text, guid), c.ok);
        if (c.ok)
            EXPECT_EQ(guid.data[0], 0xABCDEF01u);
        else
            EXPECT_EQ(guid.data[0], 7u);
    }
}

TEST(GUIDTests, NewGUIDsAreRandomVersion4UUIDs)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const GUID guid = NewGUID();
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(guid.data);
        // The version is the high nibble of byte 6, and the variant is the top two bits of byte 8.
        EXPECT_EQ(bytes[6] >> 4, 4) << "version";
        EXPECT_EQ(bytes[8] >> 6, 2) << "variant";
        const std::string text = GUIDToString(guid);
        EXPECT_EQ(text.size(), 32u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}
