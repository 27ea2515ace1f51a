/*
 * Builds, combines and decomposes 3x3 column-major rotation and scale matrices. The setters
 * overwrite all nine elements and return *this, so calls can be chained. SetFromToRotation picks
 * one of three branches from the cosine between its vectors. Invert borrows the 4x4 Gauss-Jordan
 * inverse by embedding the matrix and copying the block back. MatrixToEuler reads element (1, 2)
 * to choose the regular or gimbal-locked formulas, and both paths finish with MakeEulerPositive.
 */
#include "Runtime/Utilities/Matrix3x3.h"

#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <utility>

namespace Velto {

namespace {

// Bound on |y . y - 1| in LookRotationToMatrix; the negated form !(a < b) also rejects a NaN
// length.
constexpr float kOrthonormalEpsilon = 0.000001f;
// From-to rotation: cosines within this of +-1 count as parallel; compared in
// double precision.
constexpr double kFromToEpsilon = 0.000001;
constexpr float kGimbalLockSine = 0.999f;
// Slightly below zero, so -0.00005 is kept as it is while -0.001 becomes 6.2821855.
constexpr float kEulerWrapLow = -0.0001f;
// About 0.0001 short of 2 pi.
constexpr float kEulerWrapHigh = 6.2830853f;

}   // namespace

// result starts uninitialised, but the loop writes all nine elements, reading the 4x4 at stride 4
// and writing at stride 3.
Matrix3x3f Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    Matrix3x3f result;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row)
            result.Get(row, column) = m.Get(row, column);
    }
    return result;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    *this = Matrix3x3f {};
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasis(const Vector3f& column0, const Vector3f& column1, const Vector3f& column2)
{
    const Vector3f* columns[3] = {&column0, &column1, &column2};
    for (int c = 0; c < 3; ++c) {
        m_Data[c * 3 + 0] = columns[c]->x;
        m_Data[c * 3 + 1] = columns[c]->y;
        m_Data[c * 3 + 2] = columns[c]->z;
    }
    return *this;
}

// Rodrigues form c I + t a a^T + s [a]x, stored column by column: index 1 is (1, 0) = t x y + s z.
// The axis is used as given, so it must have unit length.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    m_Data[0] = c + t * (x * x);
    m_Data[1] = t * x * y + s * z;
    m_Data[2] = t * x * z - s * y;
    m_Data[3] = t * x * y - s * z;
    m_Data[4] = c + t * (y * y);
    m_Data[5] = t * y * z + s * x;
    m_Data[6] = t * x * z + s * y;
    m_Data[7] = t * y * z - s * x;
    m_Data[8] = c + t * (z * z);
    return *this;
}

// Moeller and Hughes, "Efficiently building a matrix to rotate one vector to
// another" (1999): no trigonometry, and a separate half-turn branch for nearly
// opposite vectors where from x to vanishes.
Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    // For unit vectors e is the cosine. Both comparisons are done in double, so that 1.0 - 1e-6 is
    // not rounded to float.
    const float e = Dot(from, to);
    if (static_cast<double>(e) > 1.0 - kFromToEpsilon)
        return SetIdentity();

    // Near-opposite vectors: from x to almost vanishes and h below would divide by nearly zero.
    if (static_cast<double>(e) < -1.0 + kFromToEpsilon) {
        // Half a turn about up, an axis orthogonal to from: the basis
        // (from, up, left) goes to (-from, up, -left), the matrix N * M^T.
        Vector3f left = Cross(from, Vector3f::xAxis);
        // When from lies along x, the first cross product is zero. Example: from = (1, 0, 0) falls
        // back to (1, 0, 0) x (0, 1, 0) = (0, 0, 1).
        if (static_cast<double>(Dot(left, left)) < kFromToEpsilon)
            left = Cross(from, Vector3f::yAxis);
        left /= std::sqrt(Dot(left, left));
        const Vector3f up = Cross(left, from);

        // These are -f f^T, +u u^T and -l l^T. For from = (1, 0, 0), left = (0, 0, 1) and up = (0,
        // 1, 0), the diagonal is (-1, 1, -1), which sends from to -from.
        const float fxx = -from.x * from.x, fyy = -from.y * from.y, fzz = -from.z * from.z;
        const float fxy = -from.x * from.y, fxz = -from.x * from.z, fyz = -from.y * from.z;
        const float uxx = up.x * up.x, uyy = up.y * up.y, uzz = up.z * up.z;
        const float uxy = up.x * up.y, uxz = up.x * up.z, uyz = up.y * up.z;
        const float lxx = -left.x * left.x, lyy = -left.y * left.y, lzz = -left.z * left.z;
        const float lxy = -left.x * left.y, lxz = -left.x * left.z, lyz = -left.y * left.z;

        // Symmetric.
        Get(0, 0) = fxx + uxx + lxx;
        Get(0, 1) = fxy + uxy + lxy;
        Get(0, 2) = fxz + uxz + lxz;
        Get(1, 0) = Get(0, 1);
        Get(1, 1) = fyy + uyy + lyy;
        Get(1, 2) = fyz + uyz + lyz;
        Get(2, 0) = Get(0, 2);
        Get(2, 1) = Get(1, 2);
        Get(2, 2) = fzz + uzz + lzz;
        return *this;
    }

    // e I + h v v^T + [v]x with v = from x to, h = (1 - e) / (v . v).
    const Vector3f v = Cross(from, to);
    // For unit vectors v . v = 1 - e^2, so h = 1 / (1 + e), which stays finite here. Example: from
    // x to y gives e = 0, v = (0, 0, 1), h = 1, and column 0 is (0, 1, 0).
    const float h = (1.0f - e) / Dot(v, v);
    const float hvx = h * v.x;
    const float hvz = h * v.z;
    const float hvxy = hvx * v.y;
    const float hvxz = hvx * v.z;
    const float hvyz = hvz * v.y;
    Get(0, 0) = e + hvx * v.x;
    Get(0, 1) = hvxy - v.z;
    Get(0, 2) = hvxz + v.y;
    Get(1, 0) = hvxy + v.z;
    Get(1, 1) = e + h * v.y * v.y;
    Get(1, 2) = hvyz - v.x;
    Get(2, 0) = hvxz - v.y;
    Get(2, 1) = hvyz + v.x;
    Get(2, 2) = e + hvz * v.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

// Accumulating into a temporary lets other be *this itself (m *= m).
Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    Matrix3x3f product;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            product.Get(row, column) = Get(row, 0) * other.Get(0, column) + Get(row, 1) * other.Get(1, column)
                + Get(row, 2) * other.Get(2, column);
        }
    }
    *this = product;
    return *this;
}

// The embedding is block-diagonal with 1 in the corner, so the 3x3 block of its inverse is the 3x3
// inverse. A failure zeroes all of extended, which gives the all-zero 3x3.
bool Matrix3x3f::Invert()
{
    Matrix4x4f extended = Matrix4x4f::FromMatrix3x3(*this);
    const bool invertible = InvertMatrix4x4(extended, extended);
    *this = FromMatrix4x4(extended);
    return invertible;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool invertible = Invert();
    Transpose();
    return invertible;
}

// z = forward normalised, x = up x z normalised, y = z x x. Example: forward (0, 0, 2) with up (0,
// 1, 0) yields the identity.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& result)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < kVectorEpsilon)
        return false;
    const Vector3f z = forward / forwardLength;

    Vector3f x = Cross(up, z);
    const float rightLength = Magnitude(x);
    // up parallel to forward makes x vanish.
    if (rightLength < kVectorEpsilon)
        return false;
    x /= rightLength;

    const Vector3f y = Cross(z, x);
    if (!(std::fabs(Dot(y, y) - 1.0f) < kOrthonormalEpsilon))
        return false;

    result.SetBasis(x, y, z);
    return true;
}

void MakeEulerPositive(Vector3f& euler)
{
    float* components[3] = {&euler.x, &euler.y, &euler.z};
    // Only one step is taken: -7 becomes -0.7168145, which is still negative.
    for (float* angle : components) {
        if (*angle < kEulerWrapLow)
            *angle += kTwoPI;
        else if (*angle > kEulerWrapHigh)
            *angle -= kTwoPI;
    }
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler)
{
    // Rotation Ry(y) Rx(x) Rz(z): element (1, 2) is -sin(x).
    const float s = m.Get(1, 2);
    if (s < kGimbalLockSine && s > -kGimbalLockSine) {
        euler.x = std::asin(-s);
        // Column 2 holds (cos x sin y, -sin x, cos x cos y), so atan2 recovers y and cos x
        // cancels.
        euler.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
        euler.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
        MakeEulerPositive(euler);
        return true;
    }
    // Gimbal lock: y and z turn about the same axis; put it all into y.
    if (s >= kGimbalLockSine) {
        // Example: this -pi/2 is wrapped to 4.712389 by MakeEulerPositive.
        euler.x = -kPI * 0.5f;
        euler.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
    } else {
        euler.x = kPI * 0.5f;
        euler.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
    }
    euler.z = 0.0f;
    MakeEulerPositive(euler);
    // The angles are valid even on this path; false only reports that z was dropped.
    return false;
}

}   // namespace Velto
