#pragma once
#include "Runtime/Dynamics/Collider.h"

namespace Velto {

// A collider over a mesh's triangles. Mesh cooking and the mesh shape are not built yet: until then it makes no shape.
class MeshCollider final : public Collider {
    VELTO_DECLARE_OBJECT_CLASS(MeshCollider, Collider)
public:
    using Super::Super;

protected:
    ~MeshCollider() override = default;

    // TODO: a mesh shape once meshes can be cooked.
    void CreateShape(const Rigidbody*) override {}
    void ApplyScale() override {}
};

} // namespace Velto
