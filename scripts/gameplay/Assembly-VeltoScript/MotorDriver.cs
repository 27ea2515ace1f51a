using System.Collections;
using VeltoEngine;

// Moves a character through its CharacterController from the move, look and
// jump inputs another script writes each frame: limited acceleration, an
// elliptic top speed (forward, sideways, back), a slope speed factor,
// gravity with a terminal fall speed, a variable-height jump, sliding down
// too-steep floors and riding moving platforms. Yaw turns the character,
// pitch tilts look.pitchTransform. Leaving the ground, landing and jumping
// are reported to the own game object by message (FirstPersonNames).
//
// The step runs in FixedUpdate (stepInFixedUpdate) or in Update; a step of
// zero frame time (a stopped clock) is skipped, as its velocity would be a
// division by zero.
public class MotorDriver : MonoBehaviour
{
    const float kDegreesToRadians = 0.0174532924f;
    const float kRadiansToDegrees = 57.29578f;

    public MotorLookSettings look = new MotorLookSettings();
    public MotorMovementSettings movement = new MotorMovementSettings();
    public MotorJumpSettings jumping = new MotorJumpSettings();
    public MotorPlatformSettings platform = new MotorPlatformSettings();
    public MotorSlideSettings sliding = new MotorSlideSettings();
    public Transform ownTransform;
    public CharacterController controller;
    public bool controlEnabled = true;
    public bool stepInFixedUpdate = true;
    public Vector3 moveInput = Vector3.zero;
    public Vector2 lookInput = Vector2.zero;
    public bool jumpInput = false;
    public bool onGround = true;
    public Vector3 floorNormal = Vector3.zero;
    public Vector3 previousFloorNormal = Vector3.zero;

    void Awake()
    {
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        ownTransform = transform;
    }

    void FixedUpdate()
    {
        if (platform.enabled)
        {
            if (platform.currentPlatform != null)
            {
                if (!platform.justBoarded)
                {
                    Vector3 now = platform.currentPlatform.localToWorldMatrix.MultiplyPointAffine(platform.anchorLocal);
                    Vector3 before = platform.previousMatrix.MultiplyPointAffine(platform.anchorLocal);
                    platform.platformVelocity = (now - before) / Time.deltaTime;
                }
                platform.previousMatrix = platform.currentPlatform.localToWorldMatrix;
                platform.justBoarded = false;
            }
            else
            {
                platform.platformVelocity = Vector3.zero;
            }
        }
        if (stepInFixedUpdate)
            StepMotor();
    }

    void Update()
    {
        if (!stepInFixedUpdate)
            StepMotor();
    }

    public void StepMotor()
    {
        float frameTime = Time.deltaTime;
        if (frameTime == 0.0f)
            return;

        Vector3 velocity = movement.velocity;
        velocity = ApplyInputAcceleration(velocity);
        velocity = ApplyGravityAndJump(velocity);

        if (IsRidingPlatform())
            FollowPlatform();

        look.pitch = Mathf.Clamp(look.pitch + lookInput.y * look.pitchSensitivity, look.minPitch, look.maxPitch);
        ownTransform.Rotate(0.0f, lookInput.x * look.yawSensitivity, 0.0f);
        look.pitchTransform.localEulerAngles = new Vector3(-look.pitch, 0.0f, 0.0f);

        Vector3 startPosition = ownTransform.position;
        Vector3 offset = velocity * frameTime;
        float pushDown = Mathf.Max(controller.stepOffset, new Vector3(offset.x, 0.0f, offset.z).magnitude);
        if (onGround)
            offset.y -= pushDown;

        platform.touchedPlatform = null;
        floorNormal = Vector3.zero;
        movement.lastCollisionFlags = (int)controller.Move(offset);
        movement.previousContactPoint = movement.contactPoint;
        previousFloorNormal = floorNormal;

        if (platform.enabled && platform.touchedPlatform != platform.currentPlatform && platform.touchedPlatform != null)
        {
            platform.currentPlatform = platform.touchedPlatform;
            platform.previousMatrix = platform.currentPlatform.localToWorldMatrix;
            platform.justBoarded = true;
        }

        MeasureVelocity(velocity, startPosition, frameTime);
        UpdateGroundState(pushDown);

        if (IsRidingPlatform())
            TakePlatformAnchor();
    }

    // Moves and turns the character with the platform since the anchor was taken.
    void FollowPlatform()
    {
        Vector3 anchor = platform.currentPlatform.TransformPoint(platform.anchorLocal);
        Vector3 moved = anchor - platform.anchorWorld;
        if (moved != Vector3.zero)
            controller.Move(moved);
        Quaternion carried = platform.currentPlatform.rotation * platform.rotationLocal;
        Quaternion change = carried * Quaternion.Inverse(platform.rotationWorld);
        float yaw = change.eulerAngles.y;
        if (yaw != 0.0f)
            ownTransform.Rotate(0.0f, yaw, 0.0f, RelativeSpace.World);
    }

    // The stored velocity from the distance moved: never faster horizontally
    // than asked, slower in proportion to what was blocked.
    void MeasureVelocity(Vector3 velocity, Vector3 startPosition, float frameTime)
    {
        Vector3 asked = new Vector3(velocity.x, 0.0f, velocity.z);
        Vector3 measured = (ownTransform.position - startPosition) / frameTime;
        if (asked == Vector3.zero)
        {
            movement.velocity = new Vector3(0.0f, measured.y, 0.0f);
        }
        else
        {
            Vector3 measuredHorizontal = new Vector3(measured.x, 0.0f, measured.z);
            float kept = Mathf.Clamp01(Vector3.Dot(measuredHorizontal, asked) / asked.sqrMagnitude);
            movement.velocity = asked * kept + new Vector3(0.0f, measured.y, 0.0f);
        }

        if (movement.velocity.y < velocity.y - 0.001f)
        {
            if (movement.velocity.y < 0.0f)
                movement.velocity.y = velocity.y;
            else
                jumping.jumpHeld = false;
        }
    }

    void UpdateGroundState(float pushDown)
    {
        bool floorContact = floorNormal.y > 0.01f;
        if (onGround && !floorContact)
        {
            onGround = false;
            if (platform.enabled && CarriesPlatformVelocity())
            {
                movement.carriedVelocity = platform.platformVelocity;
                movement.velocity += platform.platformVelocity;
            }
            SendMessage(FirstPersonNames.LeaveGroundMessage, SendMessageOptions.DontRequireReceiver);
            ownTransform.position += Vector3.up * pushDown;
        }
        else if (!onGround && floorContact)
        {
            onGround = true;
            jumping.airborneFromJump = false;
            StartCoroutine_Auto(DropPlatformVelocityAfterLanding());
            SendMessage(FirstPersonNames.LandingMessage, SendMessageOptions.DontRequireReceiver);
        }
    }

    // The bottom sphere's centre, kept in the platform's space and the world's.
    void TakePlatformAnchor()
    {
        float footHeight = controller.center.y - controller.height * 0.5f + controller.radius;
        platform.anchorWorld = ownTransform.position + Vector3.up * footHeight;
        platform.anchorLocal = platform.currentPlatform.InverseTransformPoint(platform.anchorWorld);
        platform.rotationWorld = ownTransform.rotation;
        platform.rotationLocal = Quaternion.Inverse(platform.currentPlatform.rotation) * platform.rotationWorld;
    }

    public Vector3 ApplyInputAcceleration(Vector3 velocity)
    {
        if (!controlEnabled)
            moveInput = Vector3.zero;

        Vector3 desired;
        if (onGround && IsFloorTooSteep())
        {
            desired = new Vector3(floorNormal.x, 0.0f, floorNormal.z).normalized;
            Vector3 along = Vector3.Project(moveInput, desired);
            desired = desired + along * sliding.alongControl + (moveInput - along) * sliding.sideControl;
            desired = desired * sliding.slideSpeed;
        }
        else
        {
            desired = DesiredHorizontalVelocity();
        }

        if (platform.enabled && platform.transferMode == PlatformTransferMode.TransferAlways)
        {
            desired += movement.carriedVelocity;
            desired.y = 0.0f;
        }

        if (onGround)
            desired = AlongFloor(desired);
        else
            velocity.y = 0.0f;

        float maxChange = (onGround ? movement.groundAcceleration : movement.airAcceleration) * Time.deltaTime;
        Vector3 change = desired - velocity;
        if (change.sqrMagnitude > maxChange * maxChange)
            change = change.normalized * maxChange;
        if (onGround || controlEnabled)
            velocity += change;
        if (onGround)
            velocity.y = Mathf.Min(velocity.y, 0.0f);
        return velocity;
    }

    public Vector3 ApplyGravityAndJump(Vector3 velocity)
    {
        float frameTime = Time.deltaTime;
        float now = Time.time;
        if (!jumpInput || !controlEnabled)
        {
            jumping.jumpHeld = false;
            jumping.pressTime = -100.0f;
        }
        if (jumpInput && jumping.pressTime < 0.0f && controlEnabled)
            jumping.pressTime = now;

        if (onGround)
        {
            velocity.y = Mathf.Min(0.0f, velocity.y) - movement.gravity * frameTime;
        }
        else
        {
            velocity.y = movement.velocity.y - movement.gravity * frameTime;
            if (jumping.airborneFromJump && jumping.jumpHeld && now < jumping.jumpStartTime + HoldTime())
                velocity += jumping.jumpDirection * movement.gravity * frameTime;
            velocity.y = Mathf.Max(velocity.y, -movement.terminalFallSpeed);
        }

        if (onGround)
        {
            if (jumping.enabled && controlEnabled && now - jumping.pressTime < 0.2f)
            {
                onGround = false;
                jumping.airborneFromJump = true;
                jumping.jumpStartTime = now;
                jumping.pressTime = -100.0f;
                jumping.jumpHeld = true;
                float tilt = IsFloorTooSteep() ? jumping.steepNormalTilt : jumping.normalTilt;
                jumping.jumpDirection = Vector3.Slerp(Vector3.up, floorNormal, tilt);
                velocity.y = 0.0f;
                velocity += jumping.jumpDirection * JumpSpeedForHeight(jumping.minHeight);
                if (platform.enabled && CarriesPlatformVelocity())
                {
                    movement.carriedVelocity = platform.platformVelocity;
                    velocity += platform.platformVelocity;
                }
                SendMessage(FirstPersonNames.JumpMessage, SendMessageOptions.DontRequireReceiver);
            }
            else
            {
                jumping.jumpHeld = false;
            }
        }
        return velocity;
    }

    // How long a held jump input cancels gravity: the time the tap's jump
    // speed needs for holdHeight; none when there is no jump speed (a zero
    // minimum height or gravity).
    float HoldTime()
    {
        float speed = JumpSpeedForHeight(jumping.minHeight);
        return speed > 0.0f ? jumping.holdHeight / speed : 0.0f;
    }

    Vector3 DesiredHorizontalVelocity()
    {
        Vector3 local = ownTransform.InverseTransformDirection(moveInput);
        float top = MaxSpeedForDirection(local);
        if (onGround)
        {
            float slope = Mathf.Asin(movement.velocity.normalized.y) * kRadiansToDegrees;
            top *= movement.slopeSpeedCurve.Evaluate(slope);
        }
        return ownTransform.TransformDirection(local * top);
    }

    // The direction turned into the floor plane, keeping its length.
    Vector3 AlongFloor(Vector3 direction)
    {
        Vector3 side = Vector3.Cross(Vector3.up, direction);
        return Vector3.Cross(side, floorNormal).normalized * direction.magnitude;
    }

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        Vector3 normal = hit.normal;
        if (normal.y <= 0.0f || normal.y <= floorNormal.y || hit.moveDirection.y >= 0.0f)
            return;
        bool sameSpot = (hit.point - movement.previousContactPoint).sqrMagnitude <= 0.001f;
        if (sameSpot && previousFloorNormal != Vector3.zero)
            floorNormal = previousFloorNormal;
        else
            floorNormal = normal;
        platform.touchedPlatform = hit.collider.transform;
        movement.contactPoint = hit.point;
        movement.carriedVelocity = Vector3.zero;
    }

    // Gives back the velocity carried from a platform once the character has
    // landed (after two fixed steps and a frame on a platform just boarded).
    public IEnumerator DropPlatformVelocityAfterLanding()
    {
        if (!platform.enabled || !CarriesPlatformVelocity())
            yield break;
        if (platform.justBoarded)
        {
            Transform boarded = platform.currentPlatform;
            yield return new WaitForFixedUpdate();
            yield return new WaitForFixedUpdate();
            if (onGround && platform.currentPlatform == boarded)
                yield return null;
        }
        movement.velocity -= platform.platformVelocity;
    }

    public bool IsRidingPlatform()
    {
        return platform.enabled && (onGround || platform.transferMode == PlatformTransferMode.StickToPlatform)
            && platform.currentPlatform != null;
    }

    bool CarriesPlatformVelocity()
    {
        return platform.transferMode == PlatformTransferMode.TransferOnLeave
            || platform.transferMode == PlatformTransferMode.TransferAlways;
    }

    public bool IsOnGround()
    {
        return onGround;
    }

    public bool IsAirborneFromJump()
    {
        return jumping.airborneFromJump;
    }

    public bool IsSliding()
    {
        return onGround && sliding.enabled && IsFloorTooSteep();
    }

    public bool HitCeiling()
    {
        return (movement.lastCollisionFlags & 2) != 0;
    }

    public bool IsFloorTooSteep()
    {
        return floorNormal.y <= Mathf.Cos(controller.slopeLimit * kDegreesToRadians);
    }

    public Vector3 GetMoveInput()
    {
        return moveInput;
    }

    public void SetControlEnabled(bool enabled)
    {
        controlEnabled = enabled;
    }

    // The top speed for a local direction, on the ellipse through forwardSpeed,
    // sideSpeed and backSpeed.
    public float MaxSpeedForDirection(Vector3 direction)
    {
        if (direction == Vector3.zero)
            return 0.0f;
        float stretch = (direction.z > 0.0f ? movement.forwardSpeed : movement.backSpeed) / movement.sideSpeed;
        Vector3 unit = new Vector3(direction.x, 0.0f, direction.z / stretch).normalized;
        return new Vector3(unit.x, 0.0f, unit.z * stretch).magnitude * movement.sideSpeed;
    }

    public float JumpSpeedForHeight(float height)
    {
        return Mathf.Sqrt(2.0f * height * movement.gravity);
    }

    public void SetVelocity(Vector3 velocity)
    {
        onGround = false;
        movement.velocity = velocity;
        movement.carriedVelocity = Vector3.zero;
        SendMessage(FirstPersonNames.ExternalVelocityMessage);
    }
}
