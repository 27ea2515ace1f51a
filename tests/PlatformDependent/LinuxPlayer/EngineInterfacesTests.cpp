#include "PlatformDependent/LinuxPlayer/PlayerEntryPoints.h"
#include "Runtime/Misc/EngineInterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velto {
namespace {

// The player's first start-up step installs every interface a lower layer
// calls up through; afterwards only the three that their owners install while
// they live are still served by null implementations: the persistent
// manager's, and the shader text globals' two (none exists in this test).
TEST(EngineInterfacesTests, ThePlayersOneInstallLeavesOnlyTheOwnerInstalledInterfacesNull)
{
    InstallEngineInterfaces(GetLinuxUpperLayerImplementations());
    const char* const ownerInstalled[] = {
        "Not installed: shader properties and texture environments for the devices",
        "Not installed: serialized files",
        "Not installed: the property IDs of GPU programs' uniform names",
    };
    const std::vector<std::string> lines = DescribeNullEngineInterfaces();
    ASSERT_EQ(lines.size(), std::size(ownerInstalled)) << testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(ownerInstalled[i], 0), 0u) << lines[i];
}

} // namespace
} // namespace Velto
