#pragma once
#include "Runtime/GfxDevice/GpuProgramParams.h"

#include <cstdint>

namespace Velto::Testing {

// Uniform names get the IDs of the function while it lives; then the shader
// property names installed before come back.
class ScopedShaderPropertyNames final : public ShaderPropertyNames {
public:
    explicit ScopedShaderPropertyNames(int32_t (*findNameID)(const char* name))
        : m_FindNameID(findNameID)
        , m_Previous(IsNullShaderPropertyNamesInstalled() ? nullptr : &GetShaderPropertyNames())
    {
        SetShaderPropertyNames(this);
    }
    ~ScopedShaderPropertyNames() override { SetShaderPropertyNames(m_Previous); }
    ScopedShaderPropertyNames(const ScopedShaderPropertyNames&) = delete;
    ScopedShaderPropertyNames& operator=(const ScopedShaderPropertyNames&) = delete;

    const char* GetName() const override { return "test shader property names"; }
    int32_t FindNameID(const char* name) override { return m_FindNameID(name); }

private:
    int32_t (*m_FindNameID)(const char* name);
    ShaderPropertyNames* m_Previous;
};

} // namespace Velto::Testing
