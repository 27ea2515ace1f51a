/*
 * Clamps a texture's sampling settings and pushes them to the graphics device, keeping anisotropy
 * inside a process-wide window that SetGlobalAnisotropyLimits sets and the getters report. Apply
 * does nothing without a device or for an ID the device reports as not valid.
 */
#include "Runtime/Graphics/TextureSettings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace Velto {

namespace {

int g_UserMinAniso = 1;
int g_UserMaxAniso = 16;

} // namespace

void TextureSettings::Reset()
{
    *this = TextureSettings();
}

void TextureSettings::CheckConsistency()
{
    m_FilterMode
        = std::clamp(m_FilterMode, static_cast<int32_t>(kTexFilterPoint), static_cast<int32_t>(kTexFilterTrilinear));
    m_WrapMode = std::clamp(m_WrapMode, static_cast<int32_t>(kTexWrapRepeat), static_cast<int32_t>(kTexWrapClamp));
}

void TextureSettings::Apply(int textureID, int dimension, bool hasMipMap) const
{
    // Without a device (tools, tests) there is nothing to apply to.
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsTextureValid(textureID))
        return;
    int aniso = 1;
    // Example with limits 1..16: an m_Aniso of 32 becomes 16, and an m_Aniso of 0 or a point
    // filter gives 1.
    if (m_Aniso != 0 && m_FilterMode != kTexFilterPoint) {
        aniso = m_Aniso;
        if (aniso < g_UserMinAniso)
            aniso = g_UserMinAniso;
        else if (aniso > g_UserMaxAniso)
            aniso = g_UserMaxAniso;
    }
    device.SetTextureParams(textureID, dimension, m_FilterMode, m_WrapMode, aniso, hasMipMap);
}

void SetGlobalAnisotropyLimits(int minAniso, int maxAniso)
{
    if (minAniso < 1)
        VELTO_ERROR("gUserMinAniso < 1");
    if (maxAniso > 16)
        VELTO_ERROR("gUserMaxAniso > 16");
    // The values are stored even after an error is logged, and the minimum is never checked
    // against the maximum.
    g_UserMinAniso = minAniso;
    g_UserMaxAniso = maxAniso;
}

int GetGlobalMinAnisotropy()
{
    return g_UserMinAniso;
}

int GetGlobalMaxAnisotropy()
{
    return g_UserMaxAniso;
}

} // namespace Velto
