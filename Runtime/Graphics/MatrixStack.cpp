/*
 * Keeps saved matrices for script GL push and pop in a fixed 16-slot array with a depth counter;
 * overflow and underflow log and change nothing.
 */
#include "Runtime/Graphics/MatrixStack.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Velto {

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Slots[0].SetIdentity();
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kSlotCount) {
        VELTO_ERROR("Matrix stack full depth reached");
        return;
    }
    m_Slots[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1) {
        VELTO_ERROR("Matrix stack empty");
        return;
    }
    --m_Depth;
}

} // namespace Velto
