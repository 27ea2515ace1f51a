#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"

namespace Velto {

class Mesh;

// The component that holds a game object's mesh; renderers and mesh
// colliders read it.
class MeshFilter : public Component {
    VELTO_DECLARE_OBJECT_CLASS(MeshFilter, Component)
public:
    using Super::Super;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }

protected:
    ~MeshFilter() override = default;

private:
    PPtr<Mesh> m_Mesh;
};

} // namespace Velto
