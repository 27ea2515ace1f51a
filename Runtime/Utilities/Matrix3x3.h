#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <type_traits>

namespace Velto {

struct Matrix4x4f;

// 3x3 float matrix, column-major: element (row r, column c) at index c * 3 + r.
// Vectors are columns, so M transforms v into M * v.
struct Matrix3x3f {
    // An aggregate: uninitialised when declared plainly, like a C struct;
    // Matrix3x3f{} is all zero.
    float m_Data[9];

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }

    // The upper-left 3x3 part.
    static Matrix3x3f FromMatrix4x4(const Matrix4x4f& m);

    Matrix3x3f& SetIdentity();
    // The vector on the diagonal, zero elsewhere.
    Matrix3x3f& SetScale(const Vector3f& scale);
    // Columns 0, 1 and 2.
    Matrix3x3f& SetBasis(const Vector3f& column0, const Vector3f& column1, const Vector3f& column2);
    // Rotation by angle (radians) about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // The rotation turning the unit vector from onto the unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    Matrix3x3f& Transpose();
    // this = this * other.
    Matrix3x3f& operator*=(const Matrix3x3f& other);
    // False, leaving all zeros, when the matrix is singular.
    bool Invert();
    // Invert, then transpose (all zeros and false when singular).
    bool InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
            m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z, m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }

    static const Matrix3x3f identity;
};

inline constexpr Matrix3x3f Matrix3x3f::identity {{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

// Rotation matrix (columns right, up, forward) looking along forward with up as
// near as possible to up. False, leaving result untouched, when forward or
// up x forward is shorter than 0.00001 or the basis is not orthonormal.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& result);

// Euler angles (radians, z then x then y) of a rotation matrix, wrapped into
// [-0.0001, 2 pi). Near gimbal lock (|element (1, 2)| >= 0.999) z is set to 0,
// the angles are still written and the result is false.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler);

// One wrap-around step per component: below -0.0001 add 2 pi, above 6.2830853
// subtract 2 pi.
void MakeEulerPositive(Vector3f& euler);

static_assert(sizeof(Matrix3x3f) == 36);
static_assert(
    std::is_standard_layout_v<
        Matrix3x3f> && std::is_trivially_copyable_v<Matrix3x3f> && std::is_trivially_default_constructible_v<Matrix3x3f>);

}   // namespace Velto
