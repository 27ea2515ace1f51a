/*
 * Holds the last content scale in one file-local float, 1 until set.
 */
#include "PlatformDependent/LinuxPlayer/ScreenScale.h"

namespace Velto {

namespace {

float g_ScreenScale = 1.0f;

} // namespace

void SetScreenScale(float scale)
{
    g_ScreenScale = scale;
}

float GetScreenScale()
{
    return g_ScreenScale;
}

} // namespace Velto
