#pragma once
#include "Runtime/Utilities/Vector3.h"

#include <type_traits>

namespace Velto {

struct Matrix3x3f;
struct Quaternionf;

// 4x4 float matrix, column-major: element (row r, column c) at index c * 4 + r,
// the translation in elements 12, 13 and 14. Points are columns, so M
// transforms p into M * p, and A * B applies B first. A plain record with the
// layout of the managed Matrix4x4.
struct Matrix4x4f {
    // An aggregate: uninitialised when declared plainly, like a C struct;
    // Matrix4x4f{} is all zero.
    float m_Data[16];

    float& Get(int row, int column) { return m_Data[column * 4 + row]; }
    float Get(int row, int column) const { return m_Data[column * 4 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    // The 3x3 matrix in the upper-left part, identity elsewhere.
    static Matrix4x4f FromMatrix3x3(const Matrix3x3f& m);

    Matrix4x4f& SetIdentity();
    // Identity with the vector in the translation column.
    Matrix4x4f& SetTranslate(const Vector3f& translation);
    // The vector on the diagonal, 1 in element 15, zero elsewhere.
    Matrix4x4f& SetScale(const Vector3f& scale);
    // T * R * S.
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // T * R.
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    // (T * R)^-1 for a unit rotation: R^-1 * T(-position).
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Vertical field of view in degrees.
    Matrix4x4f& SetPerspective(float fieldOfView, float aspect, float zNear, float zFar);
    // Square projection from the cotangent of half the field of view.
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);

    // this = this * other.
    Matrix4x4f& operator*=(const Matrix4x4f& other);
    // this = this * T(v).
    Matrix4x4f& Translate(const Vector3f& v);
    // this = this * S(v); the translation column is unchanged.
    Matrix4x4f& Scale(const Vector3f& v);

    // M * (p, 1) without the perspective divide (rows 0-2).
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
            m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
            m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    void MultiplyPoint3(const Vector3f& p, Vector3f& output) const { output = MultiplyPoint3(p); }
    // The upper-left 3x3 part times v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
            m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z, m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    void MultiplyVector3(const Vector3f& v, Vector3f& output) const { output = MultiplyVector3(v); }

    static const Matrix4x4f identity;
};

inline constexpr Matrix4x4f Matrix4x4f::identity {
    {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

// output = a * b (b applied first). output must not be a or b.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& output);

// General inverse (Gauss-Jordan with partial pivoting). False, with all 16
// elements of destination zero, when a pivot is exactly 0. source and
// destination may be the same matrix.
bool InvertMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination);
// Inverse of a matrix whose bottom row is (0, 0, 0, 1). False, with all 16
// elements of destination zero, when det^2 of the 3x3 part is below 1e-25.
// source and destination may be the same matrix.
bool InvertMatrix4x4Affine(const Matrix4x4f& source, Matrix4x4f& destination);

// True when every element differs by less than tolerance.
bool CompareMatricesApprox(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance);

// output[i] = M * (input[i], 1), bottom row ignored; the arrays may be the same.
void TransformPointArray(const Matrix4x4f& m, const Vector3f* input, Vector3f* output, int count);
// output[i] = upper-left 3x3 of M * input[i]; the arrays may be the same.
void TransformDirectionArray(const Matrix4x4f& m, const Vector3f* input, Vector3f* output, int count);

static_assert(sizeof(Matrix4x4f) == 64);
static_assert(
    std::is_standard_layout_v<
        Matrix4x4f> && std::is_trivially_copyable_v<Matrix4x4f> && std::is_trivially_default_constructible_v<Matrix4x4f>);

}   // namespace Velto
