/*
 * Converts rotations between quaternions, 3x3 and 4x4 matrices, Euler angles, axis-angle pairs and
 * look directions, and blends between them. Matrices are built through
 * QuaternionToRotationElements and read back by MatrixToQuaternion. From-to and look rotations
 * build a Matrix3x3f through its helpers and then convert it. QuaternionToEuler goes through the
 * matrix and MatrixToEuler. LerpQuaternion and SlerpQuaternion both negate b when needed so that
 * they travel the shorter arc.
 */
#include "Runtime/Utilities/Quaternion.h"

#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"

namespace Velto {

namespace {

// Length below which NormalizeQuaternionSafe gives up and returns the identity.
constexpr float kQuaternionEpsilon = 0.00001f;
// Above this cosine the two rotations are so close that the linear blend is
// used: sin(theta) would be too small to divide by.
constexpr float kSlerpLinearCosine = 0.95f;

}   // namespace

Quaternionf NormalizeQuaternion(const Quaternionf& q)
{
    return q / std::sqrt(Dot(q, q));
}

Quaternionf NormalizeQuaternionSafe(const Quaternionf& q)
{
    const float length = std::sqrt(Dot(q, q));
    if (length < kQuaternionEpsilon)
        return Quaternionf::identity;
    return q / length;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    QuaternionToRotationElements(q, m.m_Data);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    // Each three-element column of r goes into the first three slots of a four-element column. The
    // fourth slots are 0, except element 15, which is 1.
    float r[9];
    QuaternionToRotationElements(q, r);
    float* d = m.m_Data;
    d[0] = r[0];
    d[1] = r[1];
    d[2] = r[2];
    d[3] = 0.0f;
    d[4] = r[3];
    d[5] = r[4];
    d[6] = r[5];
    d[7] = 0.0f;
    d[8] = r[6];
    d[9] = r[7];
    d[10] = r[8];
    d[11] = 0.0f;
    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    // For a unit quaternion the trace equals 4w² - 1, so a positive trace means |w| > 0.5 and s =
    // 2|w| stays well above 0. Example: the identity has trace 3, s = 2 and w = 1.
    const float trace = m[0] + m[4] + m[8];
    Quaternionf q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        const float f = 0.5f / s;
        // Example: elements 5 and 7 hold yz + wx and yz - wx. Their difference is 2wx, and
        // multiplying by f = 0.5 / (2w) gives x.
        q.x = (m[5] - m[7]) * f;
        q.y = (m[6] - m[2]) * f;
        q.z = (m[1] - m[3]) * f;
    } else {
        // Shoemake: start from the largest diagonal element so that s stays
        // well away from zero.
        static constexpr int kNext[3] = {1, 2, 0};
        // Example: a half-turn about x has diagonal (1, -1, -1) and trace -1. Here i is 0, s = 2,
        // v[0] = 1 and w = 0.
        int i = 0;
        if (m[4] > m[0])
            i = 1;
        if (m[8] > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];

        const float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        const float f = 0.5f / s;
        float v[3];
        v[i] = s * 0.5f;
        v[j] = (m.Get(j, i) + m.Get(i, j)) * f;
        v[k] = (m.Get(k, i) + m.Get(i, k)) * f;
        q.x = v[0];
        q.y = v[1];
        q.z = v[2];
        q.w = (m.Get(k, j) - m.Get(j, k)) * f;
    }
    // Normalising removes the length drift a matrix that is not exactly orthonormal leaves behind.
    return NormalizeQuaternion(q);
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    const float halfX = euler.x * 0.5f;
    const float halfY = euler.y * 0.5f;
    const float halfZ = euler.z * 0.5f;
    const Quaternionf qx(std::sin(halfX), 0.0f, 0.0f, std::cos(halfX));
    const Quaternionf qy(0.0f, std::sin(halfY), 0.0f, std::cos(halfY));
    const Quaternionf qz(0.0f, 0.0f, std::sin(halfZ), std::cos(halfZ));
    // About z first, then x, then y.
    return qy * qx * qz;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f euler;
    MatrixToEuler(m, euler);
    return euler;
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    const float halfAngle = angle * 0.5f;
    const float s = std::sin(halfAngle);
    // The axis is not normalised here. A longer axis gives a quaternion that is not unit length.
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
}

Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    // Each vector is divided by its length next, so near-zero vectors are turned away first.
    if (fromLength < kVectorEpsilon || toLength < kVectorEpsilon)
        return Quaternionf::identity;
    Matrix3x3f m;
    m.SetFromToRotation(from / fromLength, to / toLength);
    return MatrixToQuaternion(m);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& result)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    result = MatrixToQuaternion(m);
    return true;
}

bool LookRotationOrTurnToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& result)
{
    if (LookRotationToQuaternion(forward, up, result))
        return true;
    // The float nearest 1e-5.
    constexpr float kMinimumLookLength = 9.99999975e-06f;
    const float length = Magnitude(forward);
    // Written as a negated greater-than so that a NaN length also returns false.
    if (!(length > kMinimumLookLength))
        return false;
    Matrix3x3f rotation;
    // Rotates the z axis onto forward, with whatever roll SetFromToRotation picks.
    rotation.SetFromToRotation(Vector3f::zAxis, forward / length);
    result = MatrixToQuaternion(rotation);
    return true;
}

Quaternionf LerpQuaternion(const Quaternionf& a, const Quaternionf& b, float t)
{
    // q and -q are the same rotation. Flipping b when the dot product is negative blends along the
    // shorter arc instead of the long way round.
    const Quaternionf target = Dot(a, b) < 0.0f ? -b : b;
    const Quaternionf blend(
        a.x + (target.x - a.x) * t, a.y + (target.y - a.y) * t, a.z + (target.z - a.z) * t, a.w + (target.w - a.w) * t);
    return NormalizeQuaternion(blend);
}

Quaternionf SlerpQuaternion(const Quaternionf& a, const Quaternionf& b, float t)
{
    Quaternionf target = b;
    float cosine = Dot(a, b);
    if (cosine < 0.0f) {
        target = -b;
        cosine = -cosine;
    }
    // Below 0.95, sin(theta) is at least about 0.31, so the division further down never uses a
    // tiny divisor.
    if (cosine >= kSlerpLinearCosine)
        return LerpQuaternion(a, target, t);

    const float theta = std::acos(cosine);
    const float sinTheta = std::sin(theta);
    // At t = 0 this gives sin(theta) a / sin(theta) = a, and at t = 1 it gives target. The result
    // is not normalised.
    return (std::sin((1.0f - t) * theta) * a + std::sin(t * theta) * target) / sinTheta;
}

}   // namespace Velto
