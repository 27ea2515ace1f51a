#pragma once
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/WarningOnce.h"

#include <cstdint>
#include <vector>

namespace Velto {

// The built-in name's tagged ID (vectors 0x40000000 + index, engine matrices
// 0x80000000 + index, textures 0xC0000000 + index); -1 for any other name.
int32_t TagBuiltinShaderPropertyName(const char* name);

// Turns a uniform name into its shader property ID. The shader text's
// property-name registry installs its answers while its globals are set up
// (ShaderText::InitializeGlobals); until then NullShaderPropertyNames gives the
// built-in names' tagged IDs. Main thread only.
class ShaderPropertyNames {
public:
    virtual ~ShaderPropertyNames() = default;

    // Names the implementation in start-up lines and tests.
    virtual const char* GetName() const = 0;

    // The shader property ID of the uniform name.
    virtual int32_t FindNameID(const char* name) = 0;
};

// Never null: the installed implementation or NullShaderPropertyNames.
ShaderPropertyNames& GetShaderPropertyNames();
// Installs the implementation (not owned; it outlives every program made);
// null brings back the null implementation.
void SetShaderPropertyNames(ShaderPropertyNames* names);
// True while NullShaderPropertyNames answers.
bool IsNullShaderPropertyNamesInstalled();

// The answers without the registry: TagBuiltinShaderPropertyName's. Logs once,
// on its first question, that no shader property names are installed.
class NullShaderPropertyNames final : public ShaderPropertyNames {
public:
    const char* GetName() const override { return "null shader property names"; }

    int32_t FindNameID(const char* name) override;

private:
    WarningOnce m_Warning;
};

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
