#include "Runtime/Misc/PlayerCameraEnvironment.h"

#include "Runtime/GUI/TextMeshGenerator2.h"

namespace Velto {

void PlayerCameraEnvironment::ClearTextMeshCache()
{
    TextMeshGenerator2::ClearCache();
}

PlayerCameraEnvironment& GetPlayerCameraEnvironment()
{
    // Never destroyed: objects torn down by static destructors at exit may still call it.
    static PlayerCameraEnvironment* const environment = new PlayerCameraEnvironment();
    return *environment;
}

} // namespace Velto
