// The objects' colliders, rigidbodies, constant forces and hinge joints.
#include "BundleBuildParts.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"

namespace Velto {
namespace BundleBuild {

namespace {

// The hinge joint of an object whose rigidbody is attached; false (reported)
// when the connected object is not in the scene or has no rigidbody.
bool AddHingeJoint(const SceneSource& scene, const std::vector<GameObject*>& objects, size_t index,
                   std::vector<std::string>& outErrors)
{
    // The limits, motor and spring values are set whether or not their use flags are on.
    const ScenePhysicsSource& physics = scene.objects[index].physics;
    HingeJoint& joint = AttachNewComponent<HingeJoint>(*objects[index]);
    joint.SetAxis(physics.hingeAxis);
    joint.SetAnchor(physics.hingeAnchor);
    joint.SetBreakForce(physics.breakForce);
    joint.SetBreakTorque(physics.breakTorque);
    JointLimits limits;
    limits.min = physics.limitMin;
    limits.max = physics.limitMax;
    joint.SetLimits(limits);
    joint.SetUseLimits(physics.useLimits);
    JointMotor motor;
    motor.targetVelocity = physics.motorVelocity;
    motor.force = physics.motorForce;
    joint.SetMotor(motor);
    joint.SetUseMotor(physics.useMotor);
    JointSpring spring;
    spring.spring = physics.spring;
    spring.damper = physics.damper;
    spring.targetPosition = physics.springTarget;
    joint.SetSpring(spring);
    joint.SetUseSpring(physics.useSpring);
    // With no connected body named, the joint has none, and that counts as success.
    if (physics.connectedBody.empty())
        return true;
    // The connected object must have the same name and the same prefab value. The first object
    // that matches decides: if it has no rigidbody or is the joint's own object, the search ends
    // in the error below.
    for (size_t other = 0; other < objects.size(); ++other) {
        if (scene.objects[other].name != physics.connectedBody ||
            scene.objects[other].prefab != scene.objects[index].prefab)
            continue;
        Rigidbody* const body = objects[other]->QueryComponent<Rigidbody>();
        if (body == nullptr || other == index)
            break;
        joint.SetConnectedBody(body);
        return true;
    }
    outErrors.push_back(SceneLocation(scene, scene.objects[index].line) + ": " + QuotedWord(physics.connectedBody) +
                        " is not another object of the scene with a rigidbody");
    return false;
}

} // namespace

// Walks objects and scene.objects in parallel. It attaches at most one collider chosen by the
// collider word, then, if asked, a rigidbody, and only with that rigidbody a constant force and a
// hinge joint. A failed hinge joint is reported but does not stop later objects; the result is
// false if any hinge joint failed.
bool AddPhysicsComponents(const SceneSource& scene, const std::vector<GameObject*>& objects,
                          const BuiltinMeshes& meshes, std::vector<std::string>& outErrors)
{
    bool ok = true;
    for (size_t i = 0; i < objects.size(); ++i) {
        const ScenePhysicsSource& physics = scene.objects[i].physics;
        GameObject& gameObject = *objects[i];
        Collider* collider = nullptr;
        if (physics.collider == "box") {
            BoxCollider& box = AttachNewComponent<BoxCollider>(gameObject);
            box.SetSize(physics.size);
            box.SetCenter(physics.center);
            collider = &box;
        } else if (physics.collider == "sphere") {
            SphereCollider& sphere = AttachNewComponent<SphereCollider>(gameObject);
            sphere.SetRadius(physics.radius);
            sphere.SetCenter(physics.center);
            collider = &sphere;
        } else if (physics.collider == "capsule") {
            CapsuleCollider& capsule = AttachNewComponent<CapsuleCollider>(gameObject);
            capsule.SetRadius(physics.radius);
            capsule.SetHeight(physics.height);
            capsule.SetDirection(physics.direction);
            collider = &capsule;
        } else if (physics.collider == "character controller") {
            CharacterController& controller = AttachNewComponent<CharacterController>(gameObject);
            controller.SetRadius(physics.radius);
            controller.SetHeight(physics.height);
            controller.SetClimbing(physics.stepOffset, physics.slopeLimit, physics.skinWidth);
        } else if (physics.collider == "mesh") {
            MeshCollider& mesh = AttachNewComponent<MeshCollider>(gameObject);
            // A mesh name that is not among the built-in meshes leaves the collider with no shared
            // mesh.
            const auto builtin = meshes.find(physics.mesh);
            mesh.SetConvex(physics.convex);
            mesh.SetSharedMesh(builtin != meshes.end() ? builtin->second : nullptr);
            collider = &mesh;
        }
        // An empty or unknown collider word attaches nothing and skips this step.
        if (collider != nullptr)
            collider->SetIsTrigger(physics.trigger);
        // Constant forces and hinge joints are added only together with a rigidbody.
        if (!physics.rigidbody)
            continue;
        Rigidbody& body = AttachNewComponent<Rigidbody>(gameObject);
        body.SetMass(physics.mass);
        body.SetIsKinematic(physics.kinematic);
        body.SetInterpolation(physics.interpolation);
        if (physics.constantForce)
            AttachNewComponent<ConstantForce>(gameObject).SetForce(physics.force);
        if (physics.hingeJoint)
            ok = AddHingeJoint(scene, objects, i, outErrors) && ok;
    }
    return ok;
}

} // namespace BundleBuild
} // namespace Velto
