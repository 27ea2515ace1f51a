using VeltoEngine;

// First-person play with sticks: the move stick walks the character in its
// own frame, the look stick (or, without one, the device's tilt) turns it
// about the vertical and pitches the camera pivot, and a double tap on the
// look stick (else the move stick) jumps, once per hold. On a character
// with a character controller.
public class FirstPersonStickControl : MonoBehaviour
{
    public TouchJoystick moveStick;
    // Optional.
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
    // Tilt look, on the accelerometer's x: turning one way starts at
    // tiltYawStart, the other way below tiltYawLow; pitch has a dead zone.
    public float tiltYawStart = 0.6f;
    public float tiltYawLow = 0.4f;
    public float tiltPitchDeadZone = 0.1f;
    // Jump and fall velocity carried between frames.
    public Vector3 velocity = Vector3.zero;
    // Cleared by a jump, set again while the jump stick is not held.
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
        if (lookStick != null)
            lookStick.DisableStick();
        enabled = false;
    }

    void Update()
    {
        Vector3 motion = StickMotion.Walk(ownTransform, moveStick.axes, forwardSpeed, backwardSpeed, strafeSpeed);
        if (controller.isGrounded) {
            TouchJoystick jumpStick = lookStick != null ? lookStick : moveStick;
            if (!jumpStick.IsHeld())
                jumpArmed = true;
            if (jumpArmed && jumpStick.tapCount >= 2) {
                velocity = StickMotion.Jump(controller, jumpSpeed);
                jumpArmed = false;
            }
        } else {
            StickMotion.Fall(ref velocity, ref motion, airControl);
        }
        StickMotion.Move(controller, motion, ref velocity);
        if (!controller.isGrounded)
            return;

        Vector2 turn = lookStick != null ? lookStick.axes : TiltTurn(Input.acceleration);
        turn.x *= lookSpeed.x;
        turn.y *= lookSpeed.y;
        turn = turn * Time.deltaTime;
        ownTransform.Rotate(0.0f, turn.x, 0.0f, RelativeSpace.World);
        cameraPivot.Rotate(-turn.y, 0.0f, 0.0f);
    }

    // Look deflection from the accelerometer, the device held in landscape:
    // its y (tilted sideways) gives the yaw x, its x (tipped towards or away,
    // while the screen faces up) the pitch y.
    Vector2 TiltTurn(Vector3 g)
    {
        Vector2 turn = Vector2.zero;
        float a = Mathf.Abs(g.x);
        if (g.z < 0.0f && g.x < 0.0f) {
            if (a >= tiltYawStart)
                turn.y = (a - tiltYawStart) / (1.0f - tiltYawStart);
            else if (a <= tiltYawLow)
                turn.y = -(tiltYawLow - a) / tiltYawLow;
        }
        if (Mathf.Abs(g.y) >= tiltPitchDeadZone)
            turn.x = -(g.y - tiltPitchDeadZone) / (1.0f - tiltPitchDeadZone);
        return turn;
    }
}
