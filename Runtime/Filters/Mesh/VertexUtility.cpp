/*
 * Computes face normals and area-weighted smooth vertex normals, normalising with a zero-length
 * guard.
 */
#include "Runtime/Filters/Mesh/VertexUtility.h"

#include <cmath>

namespace Velto {

Vector3f TriangleNormal(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f d1 = b - a;
    const Vector3f d2 = c - a;
    // The components of the cross product d1 x d2.
    return Vector3f(d1.y * d2.z - d1.z * d2.y, d1.z * d2.x - d2.z * d1.x, d1.x * d2.y - d1.y * d2.x);
}

Vector3f NormalizeOrZero(const Vector3f& v)
{
    // For a zero vector the scale is 0, so the result stays the zero vector instead of dividing by
    // zero.
    const float scale = InvSqrtOrZero(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vector3f(v.x * scale, v.y * scale, v.z * scale);
}

void ComputeSmoothNormals(const Vector3f* positions, const uint32_t* indices, int vertexCount, int triangleCount,
    Vector3f* outNormals)
{
    // The normals are zeroed first because the loop below only accumulates into them.
    for (int i = 0; i < vertexCount; ++i)
        outNormals[i] = Vector3f(0.0f, 0.0f, 0.0f);
    for (int t = 0; t < triangleCount; ++t) {
        const uint32_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
        const Vector3f n = TriangleNormal(positions[i0], positions[i1], positions[i2]);
        // The unnormalised face normal is added, so larger triangles pull the vertex normal
        // further.
        outNormals[i0] += n;
        outNormals[i1] += n;
        outNormals[i2] += n;
    }
    for (int i = 0; i < vertexCount; ++i)
        outNormals[i] = NormalizeOrZero(outNormals[i]);
}

} // namespace Velto
