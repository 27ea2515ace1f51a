#pragma once
#include "Runtime/Camera/RenderLayers/GUIElement.h"

namespace Velto {

// A text shown in screen space by the GUI layers. Its layout and drawing are
// not built yet: it draws nothing and its screen rectangle is empty.
class GUIText final : public GUIElement {
    VELTO_DECLARE_OBJECT_CLASS(GUIText, GUIElement)
public:
    using Super::Super;

    void RenderGUIElement(const Rectf&) override {}
    Rectf GetScreenRect(const Rectf&) override { return Rectf(0.0f, 0.0f, 0.0f, 0.0f); }

protected:
    ~GUIText() override = default;
};

} // namespace Velto
