#pragma once

namespace Velto {

// What cameras and their render layers ask of the layers above them (the GUI
// and the player's settings). The player installs its implementation at
// start-up (InstallEngineInterfaces); until then NullCameraEnvironment
// answers as though there were no GUI. Main thread only.
class CameraEnvironment {
public:
    virtual ~CameraEnvironment() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // Forgets every cached text mesh (a font's texture was rebuilt, so the
    // meshes' texture coordinates no longer hold).
    virtual void ClearTextMeshCache() = 0;
};

// Never null: the installed implementation or NullCameraEnvironment.
CameraEnvironment& GetCameraEnvironment();
// Installs the implementation (not owned; it outlives every call); null
// brings back the null implementation.
void SetCameraEnvironment(CameraEnvironment* environment);
// True while NullCameraEnvironment answers.
bool IsNullCameraEnvironmentInstalled();

} // namespace Velto
