/*
 * Pins the engine version string and engine name to exact values.
 */
#include "Runtime/Utilities/Version.h"

#include <gtest/gtest.h>
#include <string_view>

TEST(VersionTests, EngineVersionIsTheSerializedOne)
{
    EXPECT_EQ(std::string_view(Velto::kEngineVersion), "3.4.2f2");
    EXPECT_EQ(std::string_view(Velto::GetEngineName()), "Velto");
}
