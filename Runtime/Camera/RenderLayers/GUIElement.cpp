/*
 * Implements the screen-space element base: a hit test checks the element's own screen rectangle
 * half-open, and registering or unregistering queues a join or leave of the GUI layer's global set
 * rather than changing it at once.
 */
#include "Runtime/Camera/RenderLayers/GUIElement.h"

#include "Runtime/Camera/RenderLayers/GUILayer.h"

namespace Velto {

VELTO_IMPLEMENT_OBJECT_CLASS(GUIElement, ClassKind::Abstract)

bool GUIRectContains(const Rectf& rect, const Vector2f& point)
{
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

bool GUIElement::HitTest(const Vector2f& screenPoint, const Rectf& cameraRect)
{
    return GUIRectContains(GetScreenRect(cameraRect), screenPoint);
}

void GUIElement::RegisterWithManagers()
{
    GUILayer::QueueElementChange(true, GetInstanceID());
}

void GUIElement::UnregisterFromManagers()
{
    GUILayer::QueueElementChange(false, GetInstanceID());
}

} // namespace Velto
