#pragma once
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <vector>

namespace Velto {

// Turns a uniform name into its shader property ID. The shader runtime's
// property-name registry installs itself here; until then built-in names get
// their tagged IDs (vectors 0x40000000 + index, engine matrices 0x80000000 +
// index, textures 0xC0000000 + index) and every other name -1.
using ShaderPropertyNameLookup = int32_t (*)(const char* name);
void SetShaderPropertyNameLookup(ShaderPropertyNameLookup lookup);
int32_t LookupShaderPropertyName(const char* name);
int32_t TagBuiltinShaderPropertyName(const char* name);

// How one variant of a GPU program fills its uniforms: which property feeds
// which location, plus where the program wants the built-in matrices.
class GpuProgramParams {
public:
    struct VectorParam {
        int32_t location;
        int32_t nameID;
        int32_t components;   // 1-4
    };
    struct MatrixParam {
        int32_t location;
        int32_t nameID;
        int32_t rows;
        int32_t columns;
    };
    struct TextureParam {
        int32_t location;
        int32_t nameID;
        int32_t dimension;
    };

    void AddVectorParam(int location, int components, const char* name);
    // A built-in matrix parameter name goes to the binding table instead.
    void AddMatrixParam(int location, const char* name, int rows, int columns);
    void AddTextureParam(int location, const char* name, int dimension);

    const std::vector<VectorParam>& GetVectorParams() const { return m_VectorParams; }
    const std::vector<MatrixParam>& GetMatrixParams() const { return m_MatrixParams; }
    const std::vector<TextureParam>& GetTextureParams() const { return m_TextureParams; }
    // kShaderMatParamCount entries, location -1 where unused.
    const BuiltinMatrixParamBinding* GetBuiltinMatrixBindings() const { return m_BuiltinMatrixBindings; }
    // Bytes the values of all parameters take: 16 per vector, 64 per matrix,
    // 80 per texture.
    int GetValuesSize() const { return m_ValuesSize; }

private:
    std::vector<VectorParam> m_VectorParams;
    std::vector<MatrixParam> m_MatrixParams;
    std::vector<TextureParam> m_TextureParams;
    BuiltinMatrixParamBinding m_BuiltinMatrixBindings[kShaderMatParamCount];
    int m_ValuesSize = 0;
};

} // namespace Velto
