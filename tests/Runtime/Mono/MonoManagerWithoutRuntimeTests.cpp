#include "Runtime/Mono/MonoManager.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Support/ConsoleCapture.h"
#include "Support/LoadingTestSupport.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

// A manager read from a file is activated at once; without a running script
// runtime it must not reach the runtime (which would end the process): each
// activation reports it and leaves the manager without assemblies.
TEST(MonoManagerWithoutRuntimeTests, ActivatingALoadedManagerSkipsTheReloadWithAnError)
{
    Testing::LoadingTestEnvironment environment;
    ASSERT_FALSE(IsScriptRuntimeRunning());
    Testing::BundleBuilder builder;
    builder.AddObject<MonoManager>("managers", 1);
    builder.AddObject<MonoManager>("managers", 2);
    ASSERT_TRUE(builder.Write());

    for (int32_t localID = 1; localID <= 2; ++localID) {
        SCOPED_TRACE(localID);
        Testing::ConsoleCapture capture;
        MonoManager* const manager = DynamicObjectCast<MonoManager>(
            PPtrToObject(environment.Manager().InstanceIDForPathAndLocalID("managers", localID)));
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetEngineImage(), nullptr);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
        EXPECT_EQ(capture.Reports()[0].message,
                  "Script assemblies cannot be loaded: the script runtime is not running");
    }
}

} // namespace
} // namespace Velto
