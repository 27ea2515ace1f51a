#pragma once
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>
#include <cstdint>

namespace Velto {

class Collider;

// A half-line: an origin and a unit direction. The managed Ray has the same layout.
class Ray {
public:
    Ray() = default;
    Ray(const Vector3f& origin, const Vector3f& direction)
        : m_Origin(origin)
        , m_Direction(direction)
    {
    }

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    Vector3f GetPoint(float distance) const { return m_Origin + m_Direction * distance; }

    Vector3f m_Origin = Vector3f::zero;
    Vector3f m_Direction = Vector3f::zero;
};

// What a ray cast hit. The managed RaycastHit has these fields in this order,
// with the collider as a managed reference.
struct RaycastHit {
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    uint32_t faceID = 0;                        // the triangle of a mesh shape
    float distance = 0.0f;                      // from the ray's origin
    Vector2f barycentricCoordinate = Vector2f(0.0f, 0.0f);   // on that triangle
    Collider* collider = nullptr;
};

static_assert(sizeof(Ray) == 24 && offsetof(Ray, m_Direction) == 12);
static_assert(offsetof(RaycastHit, faceID) == 24 && offsetof(RaycastHit, distance) == 28 &&
              offsetof(RaycastHit, barycentricCoordinate) == 32);

} // namespace Velto
