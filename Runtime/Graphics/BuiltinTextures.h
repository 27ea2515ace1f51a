#pragma once
#include <cstdint>

namespace Velto {

class Texture2D;

// Writes one texel at pixel: (x, y) of a width x height texture (slice z of
// 3D textures; for cube faces the face index instead of z).
using BuiltinTexelWriter = void (*)(uint8_t* pixel, int x, int y, int z, int width, int height);

// A hidden, unsaved texture without anisotropy whose texels the writer
// fills (format: a TextureFormat), uploaded with or without a mip chain
// (null only when no texture object can be made). Main thread, with the
// device created.
Texture2D* CreateBuiltinTexture(int width, int height, int format, BuiltinTexelWriter writer, bool mipMap,
                                int wrapMode = 0);

// Makes the engine's small procedural textures once per run (later calls only
// bind the shaders' built-in texture environments to them again, for a
// shader system started again since): flat normal, white, black, red, grey,
// grey ramp, circular falloff, light attenuation and one neutral texture per
// dimension. They are hidden and live for the whole run. Main thread, with
// the device created.
void CreateBuiltinTextures();

// The white texture (the fallback of texture properties).
Texture2D* GetBuiltinDefaultTexture();
// 64 x 64 circular falloff (Alpha8).
Texture2D* GetBuiltinAlpha64Texture();
// 1024 x 1 light attenuation lookup (Alpha16 where supported, else Alpha8).
Texture2D* GetBuiltinAttenuationTexture();
int GetBuiltinBlackTextureID();
// Device texture ID of the neutral texture of a dimension (2 and 5: 2D, 3:
// 3D, 4: cube); 0 when there is none.
int GetDefaultTextureIDForDimension(int dimension);

// The attenuation of a light of range 1 at distance t (0..1): 1 / (1 + 25 t),
// fading linearly to 0 from t = 0.64 to t = 1.
float LightAttenuationFalloff(float t);

} // namespace Velto
