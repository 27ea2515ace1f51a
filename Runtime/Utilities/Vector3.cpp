#include "Runtime/Utilities/Vector3.h"

#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix3x3.h"

namespace Velto {

namespace {
constexpr float kOneOverSqrt2 = 0.70710677f;
constexpr float kParallelCosine = 0.99999f;
}   // namespace

Vector3f OrthoNormalVector(const Vector3f& v)
{
    // Build from the two largest components so that the division is well away
    // from zero for any non-zero v.
    if (std::fabs(v.z) > kOneOverSqrt2) {
        const float length = std::sqrt(v.y * v.y + v.z * v.z);
        return Vector3f(0.0f, -v.z, v.y) / length;
    }
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return Vector3f(-v.y, v.x, 0.0f) / length;
}

void OrthoNormalizeVectors(Vector3f& a, Vector3f& b)
{
    const float aLength = Magnitude(a);
    if (aLength > kVectorEpsilon)
        a /= aLength;
    else
        a = Vector3f(1.0f, 0.0f, 0.0f);

    b -= a * Dot(a, b);
    const float bLength = Magnitude(b);
    if (bLength < kVectorEpsilon)
        b = OrthoNormalVector(a);
    else
        b /= bLength;
}

Vector3f SlerpVector(const Vector3f& a, const Vector3f& b, float t)
{
    const float aLength = Magnitude(a);
    const float bLength = Magnitude(b);
    if (aLength < kVectorEpsilon || bLength < kVectorEpsilon)
        return a * (1.0f - t) + b * t;

    const Vector3f aUnit = a / aLength;
    const Vector3f bUnit = b / bLength;
    const float cosine = Dot(aUnit, bUnit);
    if (cosine > kParallelCosine)
        return a * (1.0f - t) + b * t;

    Matrix3x3f rotation;
    if (cosine < -kParallelCosine) {
        // Opposite directions: any axis orthogonal to a gives a half turn.
        rotation.SetAxisAngle(OrthoNormalVector(aUnit), t * kPI);
    } else {
        const float angle = std::acos(cosine);
        rotation.SetAxisAngle(Normalize(Cross(aUnit, bUnit)), t * angle);
    }
    const Vector3f direction = rotation.MultiplyVector3(aUnit);
    return direction * (t * bLength + (1.0f - t) * aLength);
}

}   // namespace Velto
