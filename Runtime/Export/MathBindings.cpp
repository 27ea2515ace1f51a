// Internal calls of VeltoEngine.Vector3, VeltoEngine.Quaternion and
// VeltoEngine.Matrix4x4: thin adapters from the managed value types, which
// arrive by reference with the layouts of the native records, to the engine's
// math routines. Angles arrive in radians except for AngleAxis (degrees).
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <cmath>

namespace Velto {

namespace {

// An axis shorter than this gives no rotation (the float nearest 1e-6).
constexpr float kMinimumAxisLength = 9.99999997e-07f;

// Below 0 becomes 0, above 1 becomes 1; NaN passes through unchanged.
float ClampInterpolation(float t)
{
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 1.0f;
    return t;
}

// ---- Vector3 ----

Vector3f Vector3_INTERNAL_CALL_Slerp(const Vector3f& from, const Vector3f& to, float t)
{
    return SlerpVector(from, to, ClampInterpolation(t));
}

// ---- Quaternion ----

// The axis need not be of unit length: the sine is divided by its length.
Quaternionf Quaternion_INTERNAL_CALL_AngleAxis(float angle, const Vector3f& axis)
{
    const float radians = Deg2Rad(angle);
    const float length = Magnitude(axis);
    if (!(length > kMinimumAxisLength))
        return Quaternionf::identity;
    const float halfAngle = radians * 0.5f;
    const float scale = std::sin(halfAngle) / length;
    return Quaternionf(axis.x * scale, axis.y * scale, axis.z * scale, std::cos(halfAngle));
}

Quaternionf Quaternion_INTERNAL_CALL_FromToRotation(const Vector3f& from, const Vector3f& to)
{
    return FromToRotationQuaternion(from, to);
}

// When forward and up give no basis (up parallel to forward) the rotation still
// looks along forward, with an arbitrary roll; a zero forward is logged.
Quaternionf Quaternion_INTERNAL_CALL_LookRotation(const Vector3f& forward, const Vector3f& up)
{
    Quaternionf result = Quaternionf::identity;
    if (LookRotationOrTurnToQuaternion(forward, up, result))
        return result;
    VELTO_LOG("Look rotation viewing vector is zero");
    return Quaternionf::identity;
}

Quaternionf Quaternion_INTERNAL_CALL_Slerp(const Quaternionf& from, const Quaternionf& to, float t)
{
    return SlerpQuaternion(from, to, ClampInterpolation(t));
}

// The conjugate (sign bits of x, y and z flipped): the inverse of a unit rotation only.
Quaternionf Quaternion_INTERNAL_CALL_Inverse(const Quaternionf& rotation)
{
    return Conjugate(rotation);
}

// Radians, each wrapped into [-0.0001, 2 pi); the caller's rotation is normalised
// on a copy.
Vector3f Quaternion_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf& rotation)
{
    return QuaternionToEuler(NormalizeQuaternionSafe(rotation));
}

Quaternionf Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f& euler)
{
    return EulerToQuaternion(euler);
}

// ---- Matrix4x4 ----

Matrix4x4f Matrix4x4_INTERNAL_CALL_TRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix4x4f result;
    result.SetTRS(position, rotation, scale);
    return result;
}

// A singular matrix gives the zero matrix (the inversion's failure result).
Matrix4x4f Matrix4x4_INTERNAL_CALL_Inverse(const Matrix4x4f& matrix)
{
    Matrix4x4f result = matrix;
    InvertMatrix4x4(result, result);
    return result;
}

} // namespace

void RegisterMathBindings()
{
    static const InternalCall kCalls[] = {
        {"VeltoEngine.Vector3::INTERNAL_CALL_Slerp", &Vector3_INTERNAL_CALL_Slerp},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_AngleAxis", &Quaternion_INTERNAL_CALL_AngleAxis},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_FromToRotation", &Quaternion_INTERNAL_CALL_FromToRotation},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_LookRotation", &Quaternion_INTERNAL_CALL_LookRotation},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_Slerp", &Quaternion_INTERNAL_CALL_Slerp},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_Inverse", &Quaternion_INTERNAL_CALL_Inverse},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", &Quaternion_INTERNAL_CALL_Internal_ToEulerRad},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
         &Quaternion_INTERNAL_CALL_Internal_FromEulerRad},
        {"VeltoEngine.Matrix4x4::INTERNAL_CALL_TRS", &Matrix4x4_INTERNAL_CALL_TRS},
        {"VeltoEngine.Matrix4x4::INTERNAL_CALL_Inverse", &Matrix4x4_INTERNAL_CALL_Inverse},
    };
    RegisterInternalCalls(kCalls);
}

} // namespace Velto
