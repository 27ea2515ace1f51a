#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <cmath>
#include <cstdint>

// Small vertex routines shared by meshes, particles and trails.
namespace Velto {

// The unnormalised face normal (b - a) x (c - a): twice the triangle's area
// long, zero for a degenerate triangle.
Vector3f TriangleNormal(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// 1 / sqrt(x), or x itself when x is zero (either sign). Inline: particles
// call it for every stretched particle.
inline float InvSqrtOrZero(float x)
{
    if (x == 0.0f)
        return x;
    return 1.0f / std::sqrt(x);
}

// v as a unit vector, or v unchanged when it is the zero vector.
Vector3f NormalizeOrZero(const Vector3f& v);

// Area-weighted vertex normals of an indexed triangle list: every triangle
// adds its unnormalised face normal to its three vertices, then each sum is
// normalised. Vertices are not merged by position; unused vertices get zero.
// Every index must be below vertexCount.
void ComputeSmoothNormals(const Vector3f* positions, const uint32_t* indices, int vertexCount, int triangleCount,
    Vector3f* outNormals);

} // namespace Velto
