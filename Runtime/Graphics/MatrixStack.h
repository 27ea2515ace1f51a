#pragma once
#include "Runtime/Utilities/Matrix4x4.h"

namespace Velto {

// Saved matrices for the script-level GL push and pop: 16 slots, the top in
// slot depth - 1, so at most 15 pushes can be outstanding. Main thread.
class MatrixStack {
public:
    static constexpr int kSlotCount = 16;

    MatrixStack() { Reset(); }

    // Depth 1 with the identity on top.
    void Reset();
    // Stores the matrix in the top slot and raises the depth; at full depth
    // logs "Matrix stack full depth reached" and changes nothing.
    void Push(const Matrix4x4f& matrix);
    // Lowers the depth; at depth 1 logs "Matrix stack empty" and changes nothing.
    void Pop();
    const Matrix4x4f& GetTop() const { return m_Slots[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Slots[kSlotCount];
    int m_Depth = 1;
};

} // namespace Velto
