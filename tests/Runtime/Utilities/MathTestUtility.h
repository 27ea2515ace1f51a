#pragma once
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

// Near-equality checks for the math tests: each names the component that differs.
namespace Velto::Testing {

inline void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectQuaternionNear(const Quaternionf& actual, const Quaternionf& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// q and -q are the same rotation.
inline void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected, float tolerance = 1e-5f)
{
    const Quaternionf aligned = Dot(actual, expected) < 0.0f ? -actual : actual;
    ExpectQuaternionNear(aligned, expected, tolerance);
}

inline void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

inline void ExpectMatrixNear(const Matrix3x3f& actual, const Matrix3x3f& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

// A matrix from its elements in storage (column-major) order; the rest zero.
template <class Matrix> Matrix MatrixFromColumnMajor(std::initializer_list<float> elements)
{
    Matrix m {};
    int i = 0;
    for (float value : elements)
        m[i++] = value;
    return m;
}

// Bitwise equality, so that -0 differs from +0 and NaN equals NaN.
inline bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

}   // namespace Velto::Testing
