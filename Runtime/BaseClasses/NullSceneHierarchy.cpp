/*
 * Every method calls LogOnce, which shares one m_Warning, so only the first call of any method
 * logs; the methods return null or false and change nothing.
 */
#include "Runtime/BaseClasses/NullSceneHierarchy.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullSceneHierarchy::LogOnce()
{
    if (m_Warning.First())
        VELTO_WARNING("Scene: no scene hierarchy is installed; game objects have no transforms");
}

void NullSceneHierarchy::AddTransform(GameObject&)
{
    LogOnce();
}

Transform* NullSceneHierarchy::GetTransform(GameObject&)
{
    LogOnce();
    return nullptr;
}

bool NullSceneHierarchy::CollectHierarchy(GameObject&, std::vector<Object*>&)
{
    LogOnce();
    // outObjects is left as passed.
    return false;
}

void NullSceneHierarchy::PlaceInWorld(GameObject&, const Vector3f&, const Quaternionf&)
{
    LogOnce();
}

} // namespace Velto
