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
    }
}

TEST(GUIDTests, NewGUIDsAreRandomVersion4UUIDs)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const GUID guid = NewGUID();
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(guid.data);
        EXPECT_EQ(bytes[6] >> 4, 4) << "version";
        EXPECT_EQ(bytes[8] >> 6, 2) << "variant";
        const std::string text = GUIDToString(guid);
        EXPECT_EQ(text.size(), 32u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}
