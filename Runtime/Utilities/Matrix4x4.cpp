/*
 * Builds and combines 4x4 column-major transforms. Setters overwrite the matrix with translation,
 * scale, rotation, orthographic or perspective forms, and the in-place edits post-multiply it.
 * MultiplyMatrices4x4 has an SSE path and a scalar path that give the same results. There are two
 * inverses: a general Gauss-Jordan one and a cofactor one for affine matrices. Both write zeros
 * and return false on failure, and Matrix3x3f::Invert relies on this. Batch helpers push arrays of
 * points or directions through MultiplyPoint3 and MultiplyVector3.
 */
#include "Runtime/Utilities/Matrix4x4.h"

#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Quaternion.h"

#include <cmath>
#include <utility>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace Velto {

namespace {

// Below this det^2 an affine matrix counts as singular.
constexpr double kAffineSingularDeterminantSquared = 1e-25;

// Evaluated left to right in single precision: divide by 360, double, then multiply by pi.
float DegreesToRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * kPI;
}

void SetZero(Matrix4x4f& m)
{
    // Value-initialising the aggregate zeroes all 16 floats.
    m = Matrix4x4f {};
}

}   // namespace

Matrix4x4f Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    // Starting from identity leaves row 3 and column 3 as (0, 0, 0, 1).
    Matrix4x4f result = identity;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row)
            result.Get(row, column) = m.Get(row, column);
    }
    return result;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    *this = identity;
    m_Data[12] = translation.x;
    m_Data[13] = translation.y;
    m_Data[14] = translation.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetZero(*this);
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    // Columns 0-2 are scaled by x, y and z (R * S), and position fills column 3. Row 3 keeps
    // whatever QuaternionToMatrix wrote there.
    QuaternionToMatrix(rotation, *this);
    for (int row = 0; row < 3; ++row) {
        m_Data[row] *= scale.x;
        m_Data[4 + row] *= scale.y;
        m_Data[8 + row] *= scale.z;
    }
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix(rotation, *this);
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    // The conjugate inverts only a unit quaternion. Translate then adds R^-1 * (-position) to
    // column 3.
    QuaternionToMatrix(Conjugate(rotation), *this);
    return Translate(-position);
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    *this = identity;
    // Maps [left, right] to [-1, 1]. Example: left 0, right 2 gives element 0 = 1 and element 12 =
    // -1. Equal bounds divide by zero.
    m_Data[0] = 2.0f / (right - left);
    m_Data[5] = 2.0f / (top - bottom);
    // Negated, so z = -zNear maps to -1 and z = -zFar maps to 1.
    m_Data[10] = -2.0f / (zFar - zNear);
    m_Data[12] = -(right + left) / (right - left);
    m_Data[13] = -(top + bottom) / (top - bottom);
    m_Data[14] = -(zFar + zNear) / (zFar - zNear);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fieldOfView, float aspect, float zNear, float zFar)
{
    // Example: 90 degrees gives a 45-degree half angle and a cotangent of 1. With aspect 2,
    // element 0 becomes 0.5.
    const float halfAngle = DegreesToRadians(fieldOfView / 2.0f);
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // Must follow SetPerspectiveCotan, which zeroes the matrix and writes element 0 itself.
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero(*this);
    m_Data[0] = cotangent;
    m_Data[5] = cotangent;
    m_Data[10] = (zNear + zFar) / (zNear - zFar);
    // Element (3, 2) = -1 makes w = -z for the perspective divide.
    m_Data[11] = -1.0f;
    // Example: z = -zNear gives z' = -zNear and w = zNear, so depth -1 after the divide.
    m_Data[14] = 2.0f * zNear * zFar / (zNear - zFar);
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    Matrix4x4f product;
    // MultiplyMatrices4x4 forbids aliasing, so the product goes to a temporary.
    MultiplyMatrices4x4(*this, other, product);
    *this = product;
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    for (int row = 0; row < 4; ++row)
        m_Data[12 + row] += m_Data[row] * v.x + m_Data[4 + row] * v.y + m_Data[8 + row] * v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& v)
{
    // Scales columns 0-2 across all four rows.
    for (int row = 0; row < 4; ++row) {
        m_Data[row] *= v.x;
        m_Data[4 + row] *= v.y;
        m_Data[8 + row] *= v.z;
    }
    return *this;
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& output)
{
    // Column c of the product is A's columns weighted by column c of B, summed
    // in the order k = 0..3: element (r, c) = a(r, 0) b(0, c) + a(r, 1) b(1, c)
    // + a(r, 2) b(2, c) + a(r, 3) b(3, c). The vector path does the same
    // operations four rows at a time, so both paths round identically.
    const float* lhs = a.m_Data;
    const float* rhs = b.m_Data;
    float* result = output.m_Data;
#if defined(__SSE__)
    const __m128 column0 = _mm_loadu_ps(lhs);
    const __m128 column1 = _mm_loadu_ps(lhs + 4);
    const __m128 column2 = _mm_loadu_ps(lhs + 8);
    const __m128 column3 = _mm_loadu_ps(lhs + 12);
    for (int column = 0; column < 4; ++column) {
        const float* weights = rhs + column * 4;
        // _mm_set1_ps broadcasts one weight to all four lanes.
        __m128 sum = _mm_mul_ps(column0, _mm_set1_ps(weights[0]));
        sum = _mm_add_ps(sum, _mm_mul_ps(column1, _mm_set1_ps(weights[1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(column2, _mm_set1_ps(weights[2])));
        sum = _mm_add_ps(sum, _mm_mul_ps(column3, _mm_set1_ps(weights[3])));
        _mm_storeu_ps(result + column * 4, sum);
    }
#else
    for (int column = 0; column < 4; ++column) {
        const float* weights = rhs + column * 4;
        for (int row = 0; row < 4; ++row) {
            result[column * 4 + row] = lhs[row] * weights[0] + lhs[4 + row] * weights[1] + lhs[8 + row] * weights[2]
                + lhs[12 + row] * weights[3];
        }
    }
#endif
}

bool InvertMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination)
{
    // Rows of [source | identity]; row reduction turns the right half into the
    // inverse. Everything is read before destination is written, so the two
    // may be the same matrix.
    float rows[4][8];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            rows[row][column] = source.Get(row, column);
            rows[row][4 + column] = row == column ? 1.0f : 0.0f;
        }
    }

    // Forward elimination with partial pivoting.
    for (int pivot = 0; pivot < 4; ++pivot) {
        // Chooses the row with the largest magnitude in this column; on a tie the earlier row
        // stays.
        int best = pivot;
        for (int row = pivot + 1; row < 4; ++row) {
            if (std::fabs(rows[row][pivot]) > std::fabs(rows[best][pivot]))
                best = row;
        }
        if (best != pivot)
            std::swap(rows[best], rows[pivot]);
        // Only an exact zero counts as singular; tiny pivots proceed.
        if (rows[pivot][pivot] == 0.0f) {
            SetZero(destination);
            return false;
        }
        // Entries at and left of the pivot column are not updated, because nothing reads them
        // again.
        for (int row = pivot + 1; row < 4; ++row) {
            const float factor = rows[row][pivot] / rows[pivot][pivot];
            for (int column = pivot + 1; column < 8; ++column) {
                const float term = rows[pivot][column];
                if (term != 0.0f)
                    rows[row][column] -= factor * term;
            }
        }
    }

    // Back substitution, from the last row up: scale the pivot row to 1, then
    // remove it from the rows above.
    for (int pivot = 3; pivot >= 0; --pivot) {
        // Only the right half is scaled, which stands for dividing the whole row so that the pivot
        // becomes 1.
        const float scale = 1.0f / rows[pivot][pivot];
        for (int column = 4; column < 8; ++column)
            rows[pivot][column] = scale * rows[pivot][column];
        for (int row = 0; row < pivot; ++row) {
            // This unscaled entry is the multiple to remove, because the pivot row's pivot is now
            // effectively 1.
            const float factor = rows[row][pivot];
            for (int column = 4; column < 8; ++column)
                rows[row][column] -= rows[pivot][column] * factor;
        }
    }

    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            destination.Get(row, column) = rows[row][4 + column];
    }
    return true;
}

bool InvertMatrix4x4Affine(const Matrix4x4f& source, Matrix4x4f& destination)
{
    const Matrix4x4f& in = source;
    // The six products of the 3x3 determinant, with positive and negative
    // values summed apart so that the sum loses as little as possible.
    const float products[6] = {
        in.Get(0, 0) * in.Get(1, 1) * in.Get(2, 2),
        in.Get(0, 1) * in.Get(1, 2) * in.Get(2, 0),
        in.Get(0, 2) * in.Get(1, 0) * in.Get(2, 1),
        -in.Get(0, 2) * in.Get(1, 1) * in.Get(2, 0),
        -in.Get(0, 1) * in.Get(1, 0) * in.Get(2, 2),
        -in.Get(0, 0) * in.Get(1, 2) * in.Get(2, 1),
    };
    // The determinant of the 3x3 part; the determinant of the whole matrix equals it only when the
    // bottom row is (0, 0, 0, 1).
    float positive = 0.0f;
    float negative = 0.0f;
    for (float product : products) {
        if (product >= 0.0f)
            positive += product;
        else
            negative += product;
    }
    const float det = positive + negative;
    // det * det is formed in float before widening. Example: det = 1e-13 gives 1e-26, which is
    // treated as singular.
    if (static_cast<double>(det * det) < kAffineSingularDeterminantSquared) {
        SetZero(destination);
        return false;
    }

    // Built in a local and copied out at the end, so in may alias destination.
    Matrix4x4f out;
    // Adjugate over det: out(i, j) is the (j, i) cofactor of the 3x3 part.
    out.Get(0, 0) = (in.Get(1, 1) * in.Get(2, 2) - in.Get(1, 2) * in.Get(2, 1)) / det;
    out.Get(1, 0) = -(in.Get(1, 0) * in.Get(2, 2) - in.Get(1, 2) * in.Get(2, 0)) / det;
    out.Get(2, 0) = (in.Get(1, 0) * in.Get(2, 1) - in.Get(1, 1) * in.Get(2, 0)) / det;
    out.Get(0, 1) = -(in.Get(0, 1) * in.Get(2, 2) - in.Get(0, 2) * in.Get(2, 1)) / det;
    out.Get(1, 1) = (in.Get(0, 0) * in.Get(2, 2) - in.Get(0, 2) * in.Get(2, 0)) / det;
    out.Get(2, 1) = -(in.Get(0, 0) * in.Get(2, 1) - in.Get(0, 1) * in.Get(2, 0)) / det;
    out.Get(0, 2) = (in.Get(0, 1) * in.Get(1, 2) - in.Get(0, 2) * in.Get(1, 1)) / det;
    out.Get(1, 2) = -(in.Get(0, 0) * in.Get(1, 2) - in.Get(0, 2) * in.Get(1, 0)) / det;
    out.Get(2, 2) = (in.Get(0, 0) * in.Get(1, 1) - in.Get(0, 1) * in.Get(1, 0)) / det;

    // Translation of the inverse is -A^-1 t, where A^-1 is the block just computed and t is the
    // source's column 3.
    for (int row = 0; row < 3; ++row) {
        out.Get(row, 3)
            = -(out.Get(row, 0) * in.Get(0, 3) + out.Get(row, 1) * in.Get(1, 3) + out.Get(row, 2) * in.Get(2, 3));
    }
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
    destination = out;
    return true;
}

bool CompareMatricesApprox(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i) {
        // The negated form fails on a NaN difference, and a tolerance of 0 never matches.
        if (!(std::fabs(a[i] - b[i]) < tolerance))
            return false;
    }
    return true;
}

void TransformPointArray(const Matrix4x4f& m, const Vector3f* input, Vector3f* output, int count)
{
    // Each output reads only input[i], so input and output may be the same array; a count of 0 or
    // less does nothing.
    for (int i = 0; i < count; ++i)
        output[i] = m.MultiplyPoint3(input[i]);
}

void TransformDirectionArray(const Matrix4x4f& m, const Vector3f* input, Vector3f* output, int count)
{
    for (int i = 0; i < count; ++i)
        output[i] = m.MultiplyVector3(input[i]);
}

}   // namespace Velto
