#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <cstddef>
#include <type_traits>

namespace Velto {

struct Matrix3x3f;
struct Matrix4x4f;

// Rotation as a quaternion (x, y, z vector part, w scalar part); rotations are
// unit quaternions and the identity is (0, 0, 0, 1). A plain record with the
// layout of the managed Quaternion.
struct Quaternionf {
    float x, y, z, w;

    Quaternionf() = default;   // uninitialised, like a C struct; Quaternionf{} is all zero
    constexpr Quaternionf(float inX, float inY, float inZ, float inW)
        : x(inX)
        , y(inY)
        , z(inZ)
        , w(inW)
    {
    }

    // this = this ⊗ other (other applied first). All eight inputs are read
    // before anything is written, so q *= q works.
    Quaternionf& operator*=(const Quaternionf& other);
    Quaternionf& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    static const Quaternionf identity;
};

inline constexpr Quaternionf Quaternionf::identity {0.0f, 0.0f, 0.0f, 1.0f};

// The product a ⊗ b: b applied first, then a.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    const float x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    const float y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    const float z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    const float w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    return Quaternionf(x, y, z, w);
}
inline Quaternionf& Quaternionf::operator*=(const Quaternionf& other)
{
    *this = *this * other;
    return *this;
}
inline Quaternionf operator*(float s, const Quaternionf& q)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator/(const Quaternionf& q, float s)
{
    return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s);
}
inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator-(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, -q.w);
}

// The inverse of a unit quaternion.
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Divides by the length (no guard: a zero quaternion gives NaNs).
Quaternionf NormalizeQuaternion(const Quaternionf& q);
// The identity when the length is below 0.00001, else divides by it.
Quaternionf NormalizeQuaternionSafe(const Quaternionf& q);

// The rotation matrix of q, which is not normalised first. The 4x4 form has no
// translation and 1 in element 15.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
// A rotation matrix back to a unit quaternion.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);

// The nine rotation elements of q, column-major, in the order of a 3x3 matrix.
inline void QuaternionToRotationElements(const Quaternionf& q, float (&r)[9])
{
    const float x2 = q.x * 2.0f;
    const float y2 = q.y * 2.0f;
    const float z2 = q.z * 2.0f;
    const float xx = q.x * x2;
    const float yy = q.y * y2;
    const float zz = q.z * z2;
    const float xy = q.x * y2;
    const float xz = q.x * z2;
    const float yz = q.y * z2;
    const float wx = q.w * x2;
    const float wy = q.w * y2;
    const float wz = q.w * z2;

    r[0] = 1.0f - (yy + zz);
    r[1] = xy + wz;
    r[2] = xz - wy;
    r[3] = xy - wz;
    r[4] = 1.0f - (xx + zz);
    r[5] = yz + wx;
    r[6] = xz + wy;
    r[7] = yz - wx;
    r[8] = 1.0f - (xx + yy);
}

// v rotated by q, through q's rotation matrix (the same products and sums as
// Matrix3x3f::MultiplyVector3). Inline: transform hierarchies call it per
// parent on every world-position query.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    float r[9];
    QuaternionToRotationElements(q, r);
    return Vector3f(r[0] * v.x + r[3] * v.y + r[6] * v.z, r[1] * v.x + r[4] * v.y + r[7] * v.z,
                    r[2] * v.x + r[5] * v.y + r[8] * v.z);
}

// Euler angles in radians, applied about z first, then x, then y.
Quaternionf EulerToQuaternion(const Vector3f& euler);
// Euler angles in radians, each in [-0.0001, 2 pi) after the wrap-around.
Vector3f QuaternionToEuler(const Quaternionf& q);

// (axis sin(angle / 2), cos(angle / 2)); the axis must be a unit vector.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle);
// The shortest rotation turning from onto to; the identity when either is
// shorter than 0.00001.
Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to);
// The rotation looking along forward with up as near as possible to up. False,
// leaving result untouched, when the two do not give a basis.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& result);
// The look rotation, or, when up gives no basis with forward, the shortest
// rotation turning (0, 0, 1) onto forward (an arbitrary roll). False, leaving
// result untouched, when forward is not longer than 0.00001.
bool LookRotationOrTurnToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& result);

// Normalised linear blend along the shorter arc.
Quaternionf LerpQuaternion(const Quaternionf& a, const Quaternionf& b, float t);
// Spherical blend along the shorter arc (not normalised); nearly equal
// rotations (cosine 0.95 or more) take LerpQuaternion.
Quaternionf SlerpQuaternion(const Quaternionf& a, const Quaternionf& b, float t);

static_assert(sizeof(Quaternionf) == 16 && offsetof(Quaternionf, y) == 4 && offsetof(Quaternionf, z) == 8
    && offsetof(Quaternionf, w) == 12);
static_assert(
    std::is_standard_layout_v<
        Quaternionf> && std::is_trivially_copyable_v<Quaternionf> && std::is_trivially_default_constructible_v<Quaternionf>);

}   // namespace Velto
