#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velto {

// The values last sent to the uniforms of one GL program, so that a draw that
// would send the same bits again leaves the call out (GL keeps uniform values
// per program, across program switches). Slots are the program's parameters
// in their table order, up to 16 floats each. Everything is forgotten when the
// program's name or parameter count changes, on Forget, and after
// InvalidateUniformValueCachesGLES20. Main thread only.
class UniformValueCacheGLES20 {
public:
    static constexpr int kSlotFloats = 16;

    // Starts one upload of the program's parameters.
    void Begin(uint32_t program, size_t slotCount);
    // True, and the value remembered, when the first count floats differ bit
    // for bit from the ones sent through that slot last (or none were sent,
    // or the program is 0).
    bool Changed(size_t slot, const float* values, int count);
    void Forget();

private:
    uint32_t m_Program = 0;
    uint32_t m_Epoch = 0;
    std::vector<float> m_Values;
    std::vector<uint8_t> m_Known;
};

// Every cache forgets its values: the device's state was invalidated, so
// another user of the context may have set uniforms of our programs.
void InvalidateUniformValueCachesGLES20();

} // namespace Velto
