/*
 * Registers one native C function under a managed name, together with the game services bridge,
 * once before the suite runs, then declares the suite's managed tests through
 * VELTO_MANAGED_TEST_F.
 */
#include "PlatformDependent/LinuxPlayer/GameServicesBridge.h"
#include "Runtime/Mono/NativeEntryPoints.h"
#include "ManagedTestHost.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Velto {
namespace {

// extern "C" gives the function a plain C address, which the registration table stores as a void
// pointer.
extern "C" int32_t TestAdd(int32_t a, int32_t b)
{
    return a + b;
}

class NativeEntryPointTests : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static const NativeEntryPoint kEntries[] = {
            {"TestAdd", reinterpret_cast<void*>(&TestAdd)},
        };
        RegisterNativeEntryPoints("VeltoTestNatives", kEntries);
        RegisterGameServicesBridge();
    }
};

VELTO_MANAGED_TEST_F(NativeEntryPointTests, NativeEntryPointTests)

} // namespace
} // namespace Velto
