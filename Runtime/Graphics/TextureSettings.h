#pragma once
#include <cstdint>

namespace Velto {

// The sampling settings of a texture (serialized as "GLTextureSettings").
class TextureSettings {
public:
    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }

    int32_t m_FilterMode = 1;   // TextureFilterMode, 0..2
    int32_t m_Aniso = 1;   // anisotropy asked for; 0 means off
    float m_MipBias = 0.0f;   // handed to the texture environments sampling it
    int32_t m_WrapMode = 0;   // TextureWrapMode, 0..1

    // The defaults above.
    void Reset();
    // Clamps the filter mode to 0..2 and the wrap mode to 0..1.
    void CheckConsistency();
    // Pushes the settings of a texture ID to the device, unless the device has
    // no data for the ID yet. The anisotropy is 1 for a point filter or an
    // m_Aniso of 0, else m_Aniso kept inside the global anisotropy limits.
    void Apply(int textureID, int dimension, bool hasMipMap) const;
};

// The anisotropy window every texture's setting is kept in: initially 1..16.
// A minimum below 1 or a maximum above 16 is logged and kept anyway.
void SetGlobalAnisotropyLimits(int minAniso, int maxAniso);
int GetGlobalMinAnisotropy();
int GetGlobalMaxAnisotropy();

} // namespace Velto
