#pragma once
// Conversions between engine math records and Bullet's. Included only by the
// Bullet*.cpp files of this folder.
#include "Runtime/Dynamics/PhysicsSDK.h"

#include <LinearMath/btTransform.h>

namespace Velto {

inline btVector3 ToBt(const Vector3f& v)
{
    return btVector3(v.x, v.y, v.z);
}

inline btQuaternion ToBt(const Quaternionf& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}

inline btTransform ToBt(const PhysicsPose& pose)
{
    return btTransform(ToBt(pose.rotation), ToBt(pose.position));
}

inline Vector3f FromBt(const btVector3& v)
{
    return Vector3f(v.x(), v.y(), v.z());
}

inline Quaternionf FromBt(const btQuaternion& q)
{
    return Quaternionf(q.x(), q.y(), q.z(), q.w());
}

inline PhysicsPose FromBt(const btTransform& transform)
{
    PhysicsPose pose;
    pose.position = FromBt(transform.getOrigin());
    pose.rotation = FromBt(transform.getRotation());
    return pose;
}

} // namespace Velto
