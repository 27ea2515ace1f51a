#pragma once
#include "Runtime/Utilities/Rect.h"

namespace Velto {

// The window rectangle rendering draws into, in pixels; the screen manager
// sets it whenever the resolution or the orientation changes. The render
// manager takes it over (and updates its cameras' viewports from it) once
// cameras exist; until then it is only kept here.
void SetRenderWindowRect(const Rectf& window);
const Rectf& GetRenderWindowRect();

} // namespace Velto
