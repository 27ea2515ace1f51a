#include "Runtime/GfxDevice/GpuProgramParams.h"

namespace Velto {

namespace {

constexpr uint32_t kVectorTag = 0x40000000u;
constexpr uint32_t kMatrixTag = 0x80000000u;
constexpr uint32_t kTextureTag = 0xC0000000u;

// Bytes each kind of parameter adds to the value size.
constexpr int kVectorValueSize = 16;
constexpr int kMatrixValueSize = 64;
constexpr int kTextureValueSize = 80;

ShaderPropertyNameLookup g_Lookup = nullptr;

int32_t Tagged(uint32_t tag, int index)
{
    return static_cast<int32_t>(tag | static_cast<uint32_t>(index));
}

} // namespace

int32_t TagBuiltinShaderPropertyName(const char* name)
{
    int index = 0;
    if (FindBuiltinShaderParam(name, &index))
        return Tagged(kVectorTag, index);
    if (FindBuiltinEngineMatrixName(name, &index))
        return Tagged(kMatrixTag, index);
    if (FindBuiltinTextureName(name, &index))
        return Tagged(kTextureTag, index);
    return -1;
}

void SetShaderPropertyNameLookup(ShaderPropertyNameLookup lookup)
{
    g_Lookup = lookup;
}

int32_t LookupShaderPropertyName(const char* name)
{
    return g_Lookup != nullptr ? g_Lookup(name) : TagBuiltinShaderPropertyName(name);
}

void GpuProgramParams::AddVectorParam(int location, int components, const char* name)
{
    m_VectorParams.push_back({location, LookupShaderPropertyName(name), components});
    m_ValuesSize += kVectorValueSize;
}

void GpuProgramParams::AddMatrixParam(int location, const char* name, int rows, int columns)
{
    if (SetBuiltinMatrixBinding(m_BuiltinMatrixBindings, name, location, rows, columns))
        return;
    m_MatrixParams.push_back({location, LookupShaderPropertyName(name), rows, columns});
    m_ValuesSize += kMatrixValueSize;
}

void GpuProgramParams::AddTextureParam(int location, const char* name, int dimension)
{
    m_TextureParams.push_back({location, LookupShaderPropertyName(name), dimension});
    m_ValuesSize += kTextureValueSize;
}

} // namespace Velto
