/*
 * Sends one texture unit's binding to the current device in a fixed order: the texture, then the
 * matrix and texgen only on units below eight, then the mip bias.
 */
#include "Runtime/GfxDevice/TextureUnitBinding.h"

#include "Runtime/GfxDevice/GfxDevice.h"

namespace Velto {

namespace {

constexpr int kUnitsWithMatrix = 8;

} // namespace

void ApplyTextureUnitBinding(int unit, const TextureUnitBinding& binding)
{
    GfxDevice& device = GetGfxDevice();
    device.SetTexture(unit, binding.textureID, binding.GetDimension());
    if (unit < kUnitsWithMatrix)
        device.SetTextureMatrix(unit, binding.GetTexGen(), binding.IsIdentity(), binding.matrix);
    device.SetTextureBias(unit, binding.mipBias);
}

} // namespace Velto
