/*
 * Transforms centre-extent boxes: the centre goes through the full transform, the extent through
 * the absolute 3x3 part, which yields the tightest axis-aligned box around the rotated box.
 */
#include "Runtime/Utilities/AABB.h"

#include "Runtime/Utilities/BoundsMinMax.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"

namespace Velto {

namespace {

// |m| * extent: the half size on each axis of the rotated (and scaled) box.
Vector3f AbsoluteMultiply(const Matrix3x3f& m, const Vector3f& extent)
{
    // A 45° turn about z has entries of about 0.707 in magnitude, so extent (1, 1, 0) becomes
    // about (1.414, 1.414, 0).
    Matrix3x3f absolute;
    for (int i = 0; i < 9; ++i)
        absolute[i] = std::fabs(m[i]);
    return absolute.MultiplyVector3(extent);
}

}   // namespace

void AABB::Encapsulate(const Vector3f& point)
{
    // Grows through min and max form, since growing one side moves the centre as well.
    BoundsMinMax bounds = BoundsMinMax::FromAABB(*this);
    bounds.EncapsulatePoint(point);
    *this = bounds.ToAABB();
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& result)
{
    // The 3x3 part drops the translation, which moves the box but never changes its size.
    const Vector3f extent = AbsoluteMultiply(Matrix3x3f::FromMatrix4x4(m), box.m_Extent);
    result.m_Center = m.MultiplyPoint3(box.m_Center);
    result.m_Extent = extent;
}

void TransformAABB(const AABB& box, const Matrix3x3f& m, AABB& result)
{
    const Vector3f extent = AbsoluteMultiply(m, box.m_Extent);
    result.m_Center = m.MultiplyVector3(box.m_Center);
    result.m_Extent = extent;
}

void TransformAABBByPose(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& result)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    const Vector3f extent = AbsoluteMultiply(m, box.m_Extent);
    result.m_Center = m.MultiplyVector3(box.m_Center) + position;
    result.m_Extent = extent;
}

void InverseTransformAABB(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& result)
{
    Matrix3x3f m;
    // The conjugate is the inverse of a unit rotation; the position is subtracted before rotating
    // back.
    QuaternionToMatrix(Conjugate(rotation), m);
    const Vector3f extent = AbsoluteMultiply(m, box.m_Extent);
    result.m_Center = m.MultiplyVector3(box.m_Center - position);
    result.m_Extent = extent;
}

}   // namespace Velto
