#include "Runtime/Misc/SaveAndLoadHelper.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"

namespace Velto {

namespace {

std::set<InstanceID>& KeptObjects()
{
    static std::set<InstanceID> objects;
    return objects;
}

} // namespace

void RegisterDontDestroyOnLoad(Object* object)
{
    KeptObjects().insert(object != nullptr ? object->GetInstanceID() : 0);
}

void RegisterDontDestroyOnLoadIfPlaying(Object* object)
{
    if (object != nullptr && IsWorldPlaying())
        RegisterDontDestroyOnLoad(object);
}

const std::set<InstanceID>& GetDontDestroyOnLoadObjects()
{
    return KeptObjects();
}

void ClearDontDestroyOnLoadObjects()
{
    KeptObjects().clear();
}

} // namespace Velto
