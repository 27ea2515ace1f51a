#pragma once
#include "Runtime/Utilities/Matrix4x4.h"

#include <cstdint>

// Strided vertex transforms for dynamic batching: the vertices of one
// interleaved buffer (every channel pointer advancing by the same stride) are
// transformed by one matrix into tightly packed output records of position
// (12 bytes), normal (12), colour (4), uv0 (8), uv1 (8), tangent (16),
// counting only the channels present. Positions get the full matrix without
// perspective divide; normals and tangent xyz its upper-left 3x3 without
// renormalising; tangent w and the other channels are copied.
namespace Velto {

// Picks a processor kernel for the layout (SSE2 where built) or, for layouts
// the kernels cannot express, the generic loop. Position is never null;
// the others are null when absent. A count of 0 does nothing.
void TransformVerticesStrided(const void* position, const void* normal, const void* color, const void* texCoord0,
    const void* texCoord1, const void* tangent, void* out, const Matrix4x4f& matrix, uint32_t count, uint32_t stride);

// The portable loop for any combination of channels at any offsets: the
// reference the kernels are measured and tested against.
void TransformVerticesStridedGeneric(const void* position, const void* normal, const void* color,
    const void* texCoord0, const void* texCoord1, const void* tangent, void* out, const Matrix4x4f& matrix,
    uint32_t count, uint32_t stride);

// One channel of packed Vector3f (12-byte stride) into fields outStride bytes
// apart: positions by the whole matrix, directions by its upper-left 3x3.
// The per-channel loops of dynamic batching; SSE2 where built.
void TransformPoints3Strided(const Vector3f* in, uint32_t count, const Matrix4x4f& matrix, void* out, uint32_t outStride);
void TransformDirections3Strided(const Vector3f* in, uint32_t count, const Matrix4x4f& matrix, void* out,
    uint32_t outStride);

// Bytes of one output record for the channels present.
int GetStridedOutputRecordSize(bool normal, bool color, bool texCoord0, bool texCoord1, bool tangent);

} // namespace Velto
