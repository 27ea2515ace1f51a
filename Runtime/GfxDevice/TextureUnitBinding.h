#pragma once
#include "Runtime/Utilities/Matrix4x4.h"

#include <cstdint>

namespace Velto {

// What one texture unit gets from a texture environment: handed to the device
// by ApplyTextureUnitBinding.
struct TextureUnitBinding {
    Matrix4x4f matrix;
    int32_t textureID = 0;
    int32_t propertyID = -1;
    float mipBias = 0.0f;
    uint8_t dimensionAndTexGen = 0;   // dimension in the low four bits, texgen in the high four
    uint8_t flags = 0;   // bit 0: the matrix is the identity

    int GetDimension() const { return dimensionAndTexGen & 0x0F; }
    int GetTexGen() const { return dimensionAndTexGen >> 4; }
    bool IsIdentity() const { return (flags & 1) != 0; }
};

// Binds the texture on the unit, then (units 0 to 7) its matrix and texture
// generation, then its mip bias, on the current device.
void ApplyTextureUnitBinding(int unit, const TextureUnitBinding& binding);

} // namespace Velto
