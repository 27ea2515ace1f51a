#include "Runtime/Graphics/GlobalTextureSettings.h"

namespace Velto {

namespace {

int g_AnisotropicMode = 1;
AnisotropyLimits g_AnisotropyLimits{1, 16};
int g_MipLevelSkip = 0;

} // namespace

void SetGlobalAnisotropicMode(int mode)
{
    if (mode == g_AnisotropicMode)
        return;
    g_AnisotropicMode = mode;
    g_AnisotropyLimits = mode == 0 ? AnisotropyLimits{1, 1} : mode == 2 ? AnisotropyLimits{9, 16} : AnisotropyLimits{1, 16};
    // TODO: every loaded texture re-applies its settings once textures reach the device.
}

int GetGlobalAnisotropicMode()
{
    return g_AnisotropicMode;
}

void SetGlobalMipLevelSkip(int levels, bool reloadTextures)
{
    if (levels == g_MipLevelSkip)
        return;
    g_MipLevelSkip = levels;
    // TODO: with reloadTextures every loaded texture reloads to the device once textures exist.
    (void)reloadTextures;
}

int GetGlobalMipLevelSkip()
{
    return g_MipLevelSkip;
}

AnisotropyLimits GetGlobalAnisotropyLimits()
{
    return g_AnisotropyLimits;
}

} // namespace Velto
