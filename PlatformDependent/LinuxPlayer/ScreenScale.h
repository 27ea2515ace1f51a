#pragma once

namespace Velto {

// The content scale the drawable was last built with (pixels per view point;
// 1 at start). The surface code records it after each rebuild; touch input
// reads it to turn view points into pixels. Main thread only.
void SetScreenScale(float scale);
float GetScreenScale();

} // namespace Velto
