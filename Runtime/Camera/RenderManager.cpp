/*
 * Keeps two depth-sorted lists of camera instance IDs, one for cameras with a target texture and
 * one for the rest, and renders each in order for the player loop's off-screen and on-screen
 * passes. Every per-camera action goes through m_Steps, which defaults to the cameras' own steps.
 * While a pass runs, m_Rendering is set and AddCamera and RemoveCamera only record IDs in the
 * pending lists; ApplyPendingCameraChanges replays them once the loop ends, so the list being
 * iterated never changes under it.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"

#include <algorithm>
#include <string>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(RenderManager, ClassKind::Concrete)

namespace {

// The cameras' own steps: what the player's frame does with each camera.
class OwnCameraRenderSteps final : public CameraRenderSteps {
public:
    float GetDepth(Camera& camera) override { return camera.GetDepth(); }
    bool HasTargetTexture(Camera& camera) override { return camera.GetTargetTexture().Get() != nullptr; }
    void Cull(Camera& camera) override { camera.Cull(camera.GetWorldPosition(), nullptr, true, false); }
    void Render(Camera& camera) override { camera.Render(kRenderFlagSetRenderTarget, nullptr, std::string()); }
    void UpdateImplicitAspect(Camera& camera) override { camera.UpdateImplicitAspect(); }
};

constinit OwnCameraRenderSteps g_OwnCameraSteps;

// The camera of an ID, loaded when needed; null once it is gone.
Camera* ResolveCamera(InstanceID id)
{
    return DynamicObjectCast<Camera>(PPtrToObject(id));
}

} // namespace

RenderManager* GetRenderManager()
{
    return DynamicObjectCast<RenderManager>(GetManagerByIndex(kRenderManagerSlot));
}

void RenderOffscreenCameras()
{
    if (RenderManager* manager = GetRenderManager())
        manager->RenderCameras(true);
}

void RenderOnscreenCameras()
{
    if (RenderManager* manager = GetRenderManager())
        manager->RenderCameras(false);
}

RenderManager::RenderManager(AllocatorLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_Steps(&g_OwnCameraSteps)
{
}

RenderManager::~RenderManager()
{
    m_OnRenderObjects.ClearList();
}

void RenderManager::RemoveID(std::vector<InstanceID>& list, InstanceID id)
{
    // Erases every occurrence of the ID, not just the first; an absent ID leaves the list
    // unchanged.
    std::erase(list, id);
}

// ---- Cameras ----

void RenderManager::SetCameraRenderSteps(CameraRenderSteps* steps)
{
    // The caller keeps ownership of steps; passing null restores g_OwnCameraSteps, so m_Steps is
    // never null.
    m_Steps = steps != nullptr ? steps : &g_OwnCameraSteps;
}

void RenderManager::AddCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    // During a pass the add is only recorded, and it cancels an earlier pending removal of the
    // same camera, so remove-then-add within one pass keeps the camera.
    if (m_Rendering) {
        RemoveID(m_PendingRemovals, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    // Purging the ID from all four lists first lets AddCamera move a camera whose depth or target
    // texture changed instead of listing it twice.
    for (std::vector<InstanceID>* list : {&m_PendingAdditions, &m_PendingRemovals, &m_OnscreenCameras, &m_OffscreenCameras})
        RemoveID(*list, id);
    std::vector<InstanceID>& list = m_Steps->HasTargetTexture(camera) ? m_OffscreenCameras : m_OnscreenCameras;
    const float depth = m_Steps->GetDepth(camera);
    // Before the first deeper camera: equal depths keep the order of adding.
    const auto at = std::find_if(list.begin(), list.end(), [this, depth](InstanceID other) {
        Camera* listed = ResolveCamera(other);
        return listed != nullptr && m_Steps->GetDepth(*listed) > depth;
    });
    list.insert(at, id);
}

void RenderManager::RemoveCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    RemoveID(m_PendingAdditions, id);
    RemoveID(m_PendingRemovals, id);
    if (m_Rendering) {
        m_PendingRemovals.push_back(id);
    } else {
        RemoveID(m_OnscreenCameras, id);
        RemoveID(m_OffscreenCameras, id);
    }
    if (m_CurrentCamera == &camera)
        m_CurrentCamera = m_OnscreenCameras.empty() ? nullptr : ResolveCamera(m_OnscreenCameras.front());
}

void RenderManager::ApplyPendingCameraChanges()
{
    std::vector<InstanceID> removals;
    // Swapped into locals so that RemoveCamera and AddCamera, now running with m_Rendering false,
    // act on the real lists and can't append to the vectors being iterated.
    removals.swap(m_PendingRemovals);
    for (const InstanceID id : removals) {
        // A destroyed camera no longer resolves: its ID simply leaves the lists.
        if (Camera* camera = ResolveCamera(id)) {
            RemoveCamera(*camera);
        } else {
            RemoveID(m_OnscreenCameras, id);
            RemoveID(m_OffscreenCameras, id);
        }
    }
    std::vector<InstanceID> additions;
    additions.swap(m_PendingAdditions);
    for (const InstanceID id : additions) {
        if (Camera* camera = ResolveCamera(id))
            AddCamera(*camera);
    }
}

void RenderManager::RenderCameras(bool offscreen)
{
    // Iterated by reference, which relies on m_Rendering diverting every add and remove into the
    // pending lists until the loop ends.
    const std::vector<InstanceID>& list = offscreen ? m_OffscreenCameras : m_OnscreenCameras;
    const RectInt savedViewport = m_CurrentViewport;
    m_Rendering = true;
    for (const InstanceID id : list) {
        Camera* camera = ResolveCamera(id);
        // Set before the enabled check, so after the loop m_CurrentCamera is the last listed
        // camera, or null when that one is gone.
        m_CurrentCamera = camera;
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        m_Steps->Cull(*camera);
        // Its "OnPreCull" may have disabled or destroyed it.
        camera = ResolveCamera(id);
        if (camera != nullptr && camera->GetEnabled())
            m_Steps->Render(*camera);
    }
    m_Rendering = false;
    // Only the off-screen pass puts m_CurrentViewport back as it found it, so whatever viewport
    // the off-screen renders leave does not carry into the on-screen pass.
    if (offscreen)
        m_CurrentViewport = savedViewport;
    ApplyPendingCameraChanges();
}

// ---- Window ----

void RenderManager::SetWindowRect(const Rectf& window, const Rectf* display)
{
    m_WindowRect = window;
    m_DisplayRect = display != nullptr ? *display : window;
    for (const InstanceID id : m_OnscreenCameras) {
        if (Camera* camera = ResolveCamera(id))
            m_Steps->UpdateImplicitAspect(*camera);
    }
}

// ---- Renderables and "OnRenderObject" ----

void RenderManager::AddCameraRenderable(Renderable& renderable, int queue)
{
    // upper_bound finds the first entry with a larger queue, which relies on m_Renderables staying
    // sorted by queue. Example: queues [1000, 3000, 3000, 4000] and a new 3000 give index 3.
    const auto at = std::upper_bound(m_Renderables.begin(), m_Renderables.end(), queue,
                                     [](int key, const std::pair<int, Renderable*>& entry) { return key < entry.first; });
    m_Renderables.insert(at, {queue, &renderable});
}

void RenderManager::RemoveCameraRenderable(Renderable& renderable)
{
    std::erase_if(m_Renderables, [&](const std::pair<int, Renderable*>& entry) { return entry.second == &renderable; });
}

void RenderManager::InvokeOnRenderObject()
{
    if (m_OnRenderObjects.IsEmpty())
        return;
    SafeListIterator<Behaviour> it(m_OnRenderObjects);
    while (it.Next())
        it.Current().GetOwner()->RenderObject();
}

} // namespace Velto
