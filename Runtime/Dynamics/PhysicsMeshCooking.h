#pragma once

namespace Velto {

// Gives meshes their physics meshes: installs the physics implementation of
// the mesh's cooking seam (cooked through a MemoryStream by the SDK) while
// the SDK exists. Called by the physics start-up and shutdown.
void InstallPhysicsMeshCooking();
void RemovePhysicsMeshCooking();

} // namespace Velto
