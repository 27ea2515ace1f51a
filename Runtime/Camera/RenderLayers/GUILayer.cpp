/*
 * Keeps one global set of registered GUI element IDs and draws them for each camera that has an
 * enabled layer. Elements queue joins and leaves, and each RenderElements pass first applies that
 * queue in order. It then resolves the IDs to live elements and sorts them by local z ascending,
 * so larger z draws later and ends on top. Finally it draws those whose game-object layer is in
 * the camera's culling mask. The set is made on first need and dropped at class cleanup.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(GUILayer, ClassKind::Concrete, &GUILayer::InitializeClass,
                                            &GUILayer::CleanupClass)

namespace {

struct GUIElementSet {
    std::set<InstanceID> elements;                      // ascending
    std::vector<std::pair<bool, InstanceID>> pending;   // (add, element) in queue order
};

std::unique_ptr<GUIElementSet>& ElementSet()
{
    static std::unique_ptr<GUIElementSet> set;
    return set;
}

// Elements may register before the class callback ran (a test declaring
// classes by hand): the set is made on first need as well.
GUIElementSet& RequireElementSet()
{
    std::unique_ptr<GUIElementSet>& set = ElementSet();
    if (set == nullptr)
        set = std::make_unique<GUIElementSet>();
    return *set;
}

} // namespace

void GUILayer::InitializeClass()
{
    RequireElementSet();
}

void GUILayer::CleanupClass()
{
    ElementSet().reset();
}

void GUILayer::QueueElementChange(bool add, InstanceID element)
{
    RequireElementSet().pending.emplace_back(add, element);
}

const std::set<InstanceID>& GUILayer::ApplyElementChanges()
{
    GUIElementSet& set = RequireElementSet();
    // Order matters: an add then a remove of one ID in the same batch leaves it out, a remove then
    // an add leaves it in, and duplicate adds collapse in the set.
    for (const auto& [add, element] : set.pending) {
        if (add)
            set.elements.insert(element);
        else
            set.elements.erase(element);
    }
    set.pending.clear();
    return set.elements;
}

void GUILayer::RenderElements()
{
    const std::set<InstanceID>& registered = ApplyElementChanges();
    if (registered.empty())
        return;
    std::vector<GUIElement*> elements;
    elements.reserve(registered.size());
    for (const InstanceID id : registered) {
        // IDs whose object is gone or is not a GUIElement are skipped for this pass but stay in
        // the set until a leave is queued.
        if (auto* element = DynamicObjectCast<GUIElement>(PPtrToObject(id)))
            elements.push_back(element);
    }
    const auto depth = [](GUIElement* element) {
        const Transform* transform = element->GetTransformPtr();
        return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
    };
    // std::sort is not stable, so elements with equal z draw in no fixed order.
    std::sort(elements.begin(), elements.end(),
              [&](GUIElement* a, GUIElement* b) { return depth(a) < depth(b); });

    const Camera* camera = QueryComponent<Camera>();
    if (camera == nullptr)
        return;
    const uint32_t cullingMask = camera->GetCullingMask();
    const Rectf viewport = camera->GetScreenViewportRect();
    for (GUIElement* element : elements) {
        const GameObject* gameObject = element->GetGameObjectPtr();
        const uint32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
        // Layers of 32 or more fall outside the 32-bit mask and are never drawn; an element
        // without a game object counts as layer 0.
        if (layer < 32 && (cullingMask & (1u << layer)) != 0)
            element->RenderGUIElement(viewport);
    }
}

void RenderCameraGUILayer(Camera& camera)
{
    GUILayer* layer = camera.QueryComponent<GUILayer>();
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderElements();
}

} // namespace Velto
