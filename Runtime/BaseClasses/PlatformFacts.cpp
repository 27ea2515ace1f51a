/*
 * Holds the installed platform facts. GetPlatformFacts returns them, or the NullPlatformFacts
 * fallback while none are installed, so callers never check for null.
 */
#include "Runtime/BaseClasses/PlatformFacts.h"

#include "Runtime/BaseClasses/NullPlatformFacts.h"
#include "Runtime/Utilities/InstalledImplementation.h"

namespace Velto {

namespace {

constinit InstalledImplementation<PlatformFacts, NullPlatformFacts> g_PlatformFacts;

} // namespace

PlatformFacts& GetPlatformFacts()
{
    return g_PlatformFacts.Get();
}

void SetPlatformFacts(PlatformFacts* facts)
{
    g_PlatformFacts.Install(facts);
}

bool IsNullPlatformFactsInstalled()
{
    return g_PlatformFacts.IsNull();
}

} // namespace Velto
