using VeltoEngine;

// Over-the-shoulder play with sticks: the move stick walks the character in
// its own frame, the look stick turns it and pitches the camera pivot, a
// double tap on the look stick jumps. The pivot slides opposite to a strafe,
// back when walking backwards or airborne, and eases home after. On a
// character with a character controller.
public class ThirdPersonStickControl : MonoBehaviour
{
    const float kPivotSideTime = 0.3f;
    const float kPivotBackTime = 0.5f;

    public TouchJoystick moveStick;
    public TouchJoystick lookStick;
    // The child transform holding the camera.
    public Transform cameraPivot;
    // Metres per second at full deflection.
    public float forwardSpeed = 4.0f;
    public float backwardSpeed = 1.0f;
    public float strafeSpeed = 1.0f;
    public float jumpSpeed = 8.0f;
    // Factor on horizontal stick motion while airborne.
    public float airControl = 0.25f;
    // Degrees per second at full deflection: x yaw, y pitch.
    public Vector2 lookSpeed = new Vector2(50.0f, 25.0f);
    // Jump and fall velocity carried between frames.
    public Vector3 velocity = Vector3.zero;
    // The pivot's damping velocities (x and z used).
    public Vector3 pivotVelocity = Vector3.zero;
    public Transform ownTransform;
    public CharacterController controller;

    void Start()
    {
        ownTransform = transform;
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        StickMotion.PlaceAtStart(ownTransform);
    }

    public void StopControl()
    {
        moveStick.DisableStick();
        lookStick.DisableStick();
        enabled = false;
    }

    void Update()
    {
        Vector2 stick = moveStick.axes;
        Vector3 motion = StickMotion.Walk(ownTransform, stick, forwardSpeed, backwardSpeed, strafeSpeed);
        Vector3 pivotTarget = Vector3.zero;
        if (Mathf.Abs(stick.y) > Mathf.Abs(stick.x)) {
            if (stick.y <= 0.0f)
                pivotTarget.z = stick.y * 0.75f;
        } else {
            pivotTarget.x = -stick.x * 0.5f;
        }
        if (controller.isGrounded) {
            // Exactly two: a third tap in the same window does not jump again.
            if (lookStick.tapCount == 2)
                velocity = StickMotion.Jump(controller, jumpSpeed);
        } else {
            StickMotion.Fall(ref velocity, ref motion, airControl);
            pivotTarget.z = -jumpSpeed * 0.25f;
        }
        StickMotion.Move(controller, motion, ref velocity);

        Vector3 pivot = cameraPivot.localPosition;
        pivot.x = Mathf.DampTowards(pivot.x, pivotTarget.x, ref pivotVelocity.x, kPivotSideTime);
        pivot.z = Mathf.DampTowards(pivot.z, pivotTarget.z, ref pivotVelocity.z, kPivotBackTime);
        cameraPivot.localPosition = pivot;
        if (!controller.isGrounded)
            return;

        Vector2 turn = lookStick.axes;
        turn.x *= lookSpeed.x;
        turn.y *= lookSpeed.y;
        turn = turn * Time.deltaTime;
        ownTransform.Rotate(0.0f, turn.x, 0.0f, RelativeSpace.World);
        cameraPivot.Rotate(turn.y, 0.0f, 0.0f);
    }
}
