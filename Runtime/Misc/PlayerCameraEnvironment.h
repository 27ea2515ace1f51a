#pragma once
#include "Runtime/Camera/CameraEnvironment.h"

namespace Velto {

// What the player's cameras and render layers find above them: the GUI's
// text mesh cache.
class PlayerCameraEnvironment final : public CameraEnvironment {
public:
    const char* GetName() const override { return "player camera environment"; }

    // TextMeshGenerator2::ClearCache.
    void ClearTextMeshCache() override;
};

PlayerCameraEnvironment& GetPlayerCameraEnvironment();

} // namespace Velto
