/*
 * Keeps a game object's mesh reference and pushes it to the mesh renderer on the same game object:
 * after load, when the mesh is set, and when a component is added.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace Velto {

// Registers the class with InitializeClass as its setup callback.
VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(MeshFilter, ClassKind::Concrete, &MeshFilter::InitializeClass, nullptr)
VELTO_IMPLEMENT_TRANSFER(MeshFilter)

namespace {

// "m_Mesh": a shared asset, kept (not cloned) when the game object is.
constexpr TransferMetaFlags kMeshReferenceFlags = 0x0800 | kMetaFlagKeepReference;

} // namespace

void MeshFilter::InitializeClass()
{
    RegisterMessageHandler<&MeshFilter::OnDidAddComponent>(kOnDidAddComponent);
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kMeshReferenceFlags);
}

void MeshFilter::ActivateAfterLoad(int loadMode)
{
    Super::ActivateAfterLoad(loadMode);
    AssignMeshToRenderer();
}

FilteredMeshReceiver* MeshFilter::FindReceiver() const
{
    GameObject* const gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // Null when there is no game object or the component found is not a FilteredMeshReceiver.
    return dynamic_cast<FilteredMeshReceiver*>(FindComponentOfClass(*gameObject, ClassIDs::MeshRenderer));
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    // Hands the reference on even when the renderer already holds it.
    if (FilteredMeshReceiver* const receiver = FindReceiver())
        receiver->SetSharedMesh(m_Mesh);
}

void MeshFilter::AssignMeshToRenderer()
{
    FilteredMeshReceiver* const receiver = FindReceiver();
    // Compared by instance ID, so a renderer already holding the mesh is left alone.
    if (receiver != nullptr && receiver->GetMeshReference().GetInstanceID() != m_Mesh.GetInstanceID())
        receiver->SetSharedMesh(m_Mesh);
}

void MeshFilter::OnDidAddComponent(Component*)
{
    AssignMeshToRenderer();
}

} // namespace Velto
