#pragma once
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/Collider.h"

#include <memory>

namespace Velto {

class CharacterController;
class PhysicsCapsuleController;

// One collider touched during a move, as "OnControllerColliderHit" hands it on.
struct ControllerHitRecord {
    InstanceID collider = 0;   // the collider that was hit
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    Vector3f moveDirection = Vector3f::zero;
    float moveLength = 0.0f;

    Collider* GetCollider() const;
};

template<>
struct MessageParameterClassIDOf<ControllerHitRecord> {
    static constexpr ClassID value = ClassIDs::MessageParameterControllerHit;
};

// Each of a move's hits goes first to every native component of the
// controller's game object that handles "OnControllerColliderHit" (the record
// itself; script behaviours excluded).
void SendControllerHitToNativeHandlers(CharacterController& controller, const ControllerHitRecord& hit);
// "Controller hit": told of each hit right after its native handlers, with
// immediate destruction disallowed; the script bindings listen and hand the
// script behaviours the managed hit. With no listener only the native
// handlers hear of it.
using ControllerHitListener = void (*)(CharacterController& controller, const ControllerHitRecord& hit);
void AddControllerHitListener(ControllerHitListener listener);
void RemoveControllerHitListener(ControllerHitListener listener);

// An upright capsule moved explicitly by Move: it slides along walls, climbs
// steps up to the step offset and refuses slopes steeper than the slope
// limit. Its kinematic actor lives in the main scene so that triggers, ray
// casts and bodies meet it; the actor follows the controller once a frame
// (UpdateControllerTransforms). Only the Component part is serialized before
// its own fields: no material, trigger or enabled flag. Main thread only.
class CharacterController final : public Collider {
    VELTO_DECLARE_OBJECT_CLASS(CharacterController, Collider)
    VELTO_DECLARE_TRANSFER()
public:
    CharacterController(AllocatorLabel label, ObjectCreationMode mode);

    void ActivateAfterLoad(int loadMode) override;
    void ResetToDefaults() override;
    void ResetToFitObject() override;
    void ReleaseShape() override;

    // Moves by the motion (world units); returns the collision flags (1
    // sides, 2 up, 4 down), 0 without a controller. A non-finite motion is
    // refused with an error and changes nothing.
    uint32_t Move(const Vector3f& motion);
    bool IsGrounded() const { return (m_CollisionFlags & 4u) != 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    uint32_t GetCollisionFlags() const { return m_CollisionFlags; }

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetStepOffset() const { return m_StepOffset; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    const Vector3f& GetCenter() const { return m_Center; }
    // Re-creates a live controller at the new centre.
    void SetCenter(const Vector3f& center);
    // The serialized climbing settings, as content is authored; a live
    // controller is re-created with them.
    void SetClimbing(float stepOffset, float slopeLimit, float skinWidth);

    // Capsule radius and cylinder length from the fields and the world scale.
    void GetScaledRadiusAndHeight(float& outRadius, float& outHeight) const;
    // The live controller, or null.
    PhysicsCapsuleController* GetController() const { return m_Controller.get(); }

    // Puts every controller's actor at its position and the transforms
    // after them, with the controllers' own transform message switched off.
    static void UpdateControllerTransforms();

protected:
    ~CharacterController() override;

    void CreateShape(const Rigidbody* ignore) override;
    void ApplyScale() override;
    void HandleTransformChanged(int32_t mask) override;

private:
    Vector3f GetWorldCenter() const;
    void PushSizes();

    std::unique_ptr<PhysicsCapsuleController> m_Controller;
    float m_MinMoveDistance = 0.0f;        // serialized as "m_MinMoveDistance"
    float m_SkinWidth = 0.08f;             // serialized as "m_SkinWidth"
    float m_SlopeLimit = 45.0f;            // serialized as "m_SlopeLimit", degrees
    float m_StepOffset = 0.3f;             // serialized as "m_StepOffset"
    float m_Height = 2.0f;                 // serialized as "m_Height"
    float m_Radius = 0.3f;                 // serialized as "m_Radius"
    Vector3f m_Center = Vector3f::zero;    // serialized as "m_Center"
    Vector3f m_Velocity = Vector3f::zero;
    uint32_t m_CollisionFlags = 0;
};

} // namespace Velto
