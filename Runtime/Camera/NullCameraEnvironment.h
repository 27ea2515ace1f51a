#pragma once
#include "Runtime/Camera/CameraEnvironment.h"

namespace Velto {

// The surroundings of cameras without a GUI above them: there are no text
// meshes to forget. Logs once, on its first call, that nothing is installed.
class NullCameraEnvironment final : public CameraEnvironment {
public:
    const char* GetName() const override { return "null camera environment"; }

    void ClearTextMeshCache() override;

private:
    bool m_Logged = false;
};

} // namespace Velto
