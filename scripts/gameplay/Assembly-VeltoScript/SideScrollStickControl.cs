using VeltoEngine;

// Side-scrolling play with sticks: the move stick's x walks the character
// along the world's x axis, a press on the jump pad jumps (once per press).
// On a character with a character controller.
public class SideScrollStickControl : MonoBehaviour
{
    public TouchJoystick moveStick;
    public TouchJoystick jumpPad;
    // Metres per second at full deflection to the right and to the left.
    public float forwardSpeed = 4.0f;
    public float backwardSpeed = 4.0f;
    public float jumpSpeed = 16.0f;
    // Factor on horizontal stick motion while airborne.
    public float airControl = 0.25f;
    // Jump and fall velocity carried between frames.
    public Vector3 velocity = Vector3.zero;
    // Cleared by a jump, set again while the jump pad is not held.
    public bool jumpArmed = true;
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
        jumpPad.DisableStick();
        enabled = false;
    }

    void Update()
    {
        float x = moveStick.axes.x;
        Vector3 motion = Vector3.right * ((x > 0.0f ? forwardSpeed : backwardSpeed) * x);
        if (controller.isGrounded) {
            if (!jumpPad.IsHeld())
                jumpArmed = true;
            if (jumpArmed && jumpPad.IsHeld()) {
                velocity = StickMotion.Jump(controller, jumpSpeed);
                jumpArmed = false;
            }
        } else {
            StickMotion.Fall(ref velocity, ref motion, airControl);
        }
        StickMotion.Move(controller, motion, ref velocity);
    }
}
