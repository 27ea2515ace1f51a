#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

namespace Velto {

// Base of the components drawn in screen space over a camera's image by the
// camera's GUI layer (GUI textures, GUI texts). Rectangles are in pixels from
// the bottom-left of the camera's pixel rectangle, y upwards. Joining and
// leaving the drawn set is queued and takes effect at the next GUI layer
// pass. Main thread.
class GUIElement : public Behaviour {
    VELTO_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)
public:
    using Super::Super;

    // Draws the element inside the camera's pixel rectangle.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle for the camera's pixel rectangle.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Half-open: the left and bottom edges are inside, the right and top ones not.
    bool HitTest(const Vector2f& screenPoint, const Rectf& cameraRect);

protected:
    ~GUIElement() override = default;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
};

// Whether a half-open rectangle contains the point.
bool GUIRectContains(const Rectf& rect, const Vector2f& point);

} // namespace Velto
