#include "Runtime/Camera/NullCameraEnvironment.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void NullCameraEnvironment::ClearTextMeshCache()
{
    if (m_Logged)
        return;
    m_Logged = true;
    VELTO_WARNING("Camera: no camera environment is installed; there is no GUI whose text meshes could be cleared");
}

} // namespace Velto
