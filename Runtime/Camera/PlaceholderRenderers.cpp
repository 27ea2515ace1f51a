#include "Runtime/Camera/PlaceholderRenderers.h"

#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(MeshRenderer, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(SkinnedMeshRenderer, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(ParticleRenderer, ClassKind::Concrete)
VELTO_IMPLEMENT_OBJECT_CLASS(TrailRenderer, ClassKind::Concrete)

void MeshRenderer::GetLocalAABB(AABB& outBounds)
{
    const MeshFilter* filter = QueryComponent<MeshFilter>();
    const Mesh* mesh = filter != nullptr ? filter->GetSharedMesh().Get() : nullptr;
    outBounds = mesh != nullptr ? mesh->GetBounds() : AABB::zero;
}

} // namespace Velto
