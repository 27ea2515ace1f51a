#include "Runtime/GfxDevice/opengles20/UniformValueCacheGLES20.h"
#include "Runtime/Utilities/BitUtility.h"

#include <algorithm>
#include <cstring>

namespace Velto {

namespace {

// Starts at 1, so that a cache never used (epoch 0) forgets on its first use.
uint32_t g_UniformCacheEpoch = 1;

} // namespace

void InvalidateUniformValueCachesGLES20()
{
    ++g_UniformCacheEpoch;
}

void UniformValueCacheGLES20::Begin(uint32_t program, size_t slotCount)
{
    if (program == m_Program && m_Epoch == g_UniformCacheEpoch && m_Known.size() == slotCount)
        return;
    m_Program = program;
    m_Epoch = g_UniformCacheEpoch;
    m_Values.assign(slotCount * kSlotFloats, 0.0f);
    m_Known.assign(slotCount, 0);
}

bool UniformValueCacheGLES20::Changed(size_t slot, const float* values, int count)
{
    // Program 0 (a link that failed) holds nothing: every call goes to GL.
    if (m_Program == 0 || slot >= m_Known.size() || count <= 0 || count > kSlotFloats)
        return true;
    float* const stored = &m_Values[slot * kSlotFloats];
    if (m_Known[slot] != 0 && SameBits(stored, values, count))
        return false;
    std::memcpy(stored, values, static_cast<size_t>(count) * sizeof(float));
    m_Known[slot] = 1;
    return true;
}

void UniformValueCacheGLES20::Forget()
{
    m_Program = 0;
    m_Epoch = 0;
    m_Values.clear();
    m_Known.clear();
}

} // namespace Velto
