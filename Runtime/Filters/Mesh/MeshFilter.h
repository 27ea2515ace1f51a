#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"

namespace Velto {

class Mesh;

// What a mesh filter hands its mesh to: the mesh renderer of the same game
// object (class 23), which lives in a layer above and implements this.
class FilteredMeshReceiver {
public:
    virtual PPtr<Mesh> GetMeshReference() const = 0;
    virtual void SetSharedMesh(PPtr<Mesh> mesh) = 0;

protected:
    ~FilteredMeshReceiver() = default;
};

// The component that holds a game object's mesh; it passes the mesh on to
// the game object's mesh renderer whenever either of them changes, and mesh
// colliders read it.
class MeshFilter : public Component {
    VELTO_DECLARE_OBJECT_CLASS(MeshFilter, Component)
    VELTO_DECLARE_TRANSFER()
public:
    using Super::Super;
    // Registers "OnDidAddComponent", so a renderer added later gets the mesh.
    static void InitializeClass();

    void ActivateAfterLoad(int loadMode) override;

    PPtr<Mesh> GetMeshReference() const { return m_Mesh; }
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the reference and hands it to the game object's mesh renderer.
    void SetSharedMesh(PPtr<Mesh> mesh);
    // Gives the mesh renderer the filter's mesh when its own differs.
    void AssignMeshToRenderer();

protected:
    ~MeshFilter() override = default;

private:
    void OnDidAddComponent(Component* component);
    FilteredMeshReceiver* FindReceiver() const;

    PPtr<Mesh> m_Mesh;   // "m_Mesh"
};

} // namespace Velto
