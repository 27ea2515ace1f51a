/*
 * Gives uniform names their property IDs through a replaceable ShaderPropertyNames, falling back
 * to tagged built-in IDs. It also records each program's vector, matrix and texture parameters
 * while summing the bytes their values need.
 */
#include "Runtime/GfxDevice/GpuProgramParams.h"

#include "Runtime/Utilities/InstalledImplementation.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

namespace {

constexpr uint32_t kVectorTag = 0x40000000u;
// The top two bits tell the kind and the low bits hold the table index: matrix index 3 becomes
// 0x80000003.
constexpr uint32_t kMatrixTag = 0x80000000u;
constexpr uint32_t kTextureTag = 0xC0000000u;

// Bytes each kind of parameter adds to the value size.
constexpr int kVectorValueSize = 16;
constexpr int kMatrixValueSize = 64;
constexpr int kTextureValueSize = 80;

// constinit guarantees constant initialisation, so the holder is ready before any global's dynamic
// initialiser runs.
constinit InstalledImplementation<ShaderPropertyNames, NullShaderPropertyNames> g_ShaderPropertyNames;

int32_t Tagged(uint32_t tag, int index)
{
    return static_cast<int32_t>(tag | static_cast<uint32_t>(index));
}

} // namespace

int32_t TagBuiltinShaderPropertyName(const char* name)
{
    int index = 0;
    // Vector names are tried before matrix and texture names, so a name found in more than one
    // table gets the vector tag.
    if (FindBuiltinShaderParam(name, &index))
        return Tagged(kVectorTag, index);
    if (FindBuiltinEngineMatrixName(name, &index))
        return Tagged(kMatrixTag, index);
    if (FindBuiltinTextureName(name, &index))
        return Tagged(kTextureTag, index);
    return -1;
}

ShaderPropertyNames& GetShaderPropertyNames()
{
    return g_ShaderPropertyNames.Get();
}

void SetShaderPropertyNames(ShaderPropertyNames* names)
{
    g_ShaderPropertyNames.Install(names);
}

bool IsNullShaderPropertyNamesInstalled()
{
    return g_ShaderPropertyNames.IsNull();
}

int32_t NullShaderPropertyNames::FindNameID(const char* name)
{
    if (m_Warning.First())
        VELTO_WARNING("GPU programs: no shader property names are installed; only built-in uniform names get IDs");
    return TagBuiltinShaderPropertyName(name);
}

void GpuProgramParams::AddVectorParam(int location, int components, const char* name)
{
    m_VectorParams.push_back({location, GetShaderPropertyNames().FindNameID(name), components});
    m_ValuesSize += kVectorValueSize;
}

void GpuProgramParams::AddMatrixParam(int location, const char* name, int rows, int columns)
{
    // Built-in matrices go to the binding table and add nothing to the value size.
    if (SetBuiltinMatrixBinding(m_BuiltinMatrixBindings, name, location, rows, columns))
        return;
    m_MatrixParams.push_back({location, GetShaderPropertyNames().FindNameID(name), rows, columns});
    m_ValuesSize += kMatrixValueSize;
}

void GpuProgramParams::AddTextureParam(int location, const char* name, int dimension)
{
    m_TextureParams.push_back({location, GetShaderPropertyNames().FindNameID(name), dimension});
    // Example: two vectors, one matrix and one texture give 16+16+64+80 = 176 bytes.
    m_ValuesSize += kTextureValueSize;
}

} // namespace Velto
