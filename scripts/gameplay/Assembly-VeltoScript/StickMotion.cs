using VeltoEngine;

// What the stick control schemes share: the start placement, the ground
// direction of a stick in a frame, and the jump, fall and move of a
// character controller.
public static class StickMotion
{
    // Moves the character to the start object, when the level has one.
    public static void PlaceAtStart(Transform character)
    {
        GameObject start = GameObject.Find(ObjectNames.StartPoint);
        if (start != null)
            character.position = start.transform.position;
    }

    // The stick's y means "ahead" in the frame; the result is horizontal, of
    // length 1 (or zero for a centred stick).
    public static Vector3 Direction(Transform frame, Vector2 stick)
    {
        Vector3 direction = frame.TransformDirection(new Vector3(stick.x, 0.0f, stick.y));
        direction.y = 0.0f;
        direction.Normalize();
        return direction;
    }

    // Walking in the character's own frame: forward or backward when the
    // stick leans more along y, else sideways.
    public static Vector3 Walk(Transform character, Vector2 stick, float forwardSpeed, float backwardSpeed,
                               float strafeSpeed)
    {
        Vector3 direction = Direction(character, stick);
        float ax = Mathf.Abs(stick.x);
        float ay = Mathf.Abs(stick.y);
        if (ay > ax)
            return direction * ((stick.y > 0.0f ? forwardSpeed : backwardSpeed) * ay);
        return direction * (strafeSpeed * ax);
    }

    // The take-off velocity: the controller's own, with the jump's speed up.
    public static Vector3 Jump(CharacterController controller, float jumpSpeed)
    {
        Vector3 velocity = controller.velocity;
        velocity.y = jumpSpeed;
        return velocity;
    }

    // Airborne: gravity speeds the fall; the stick steers a share of its
    // horizontal motion.
    public static void Fall(ref Vector3 velocity, ref Vector3 motion, float airControl)
    {
        velocity.y += Physics.gravity.y * Time.deltaTime;
        motion.x *= airControl;
        motion.z *= airControl;
    }

    // Gravity is added as a constant velocity on top of the carried one,
    // which a landing clears.
    public static void Move(CharacterController controller, Vector3 motion, ref Vector3 velocity)
    {
        controller.Move((motion + velocity + Physics.gravity) * Time.deltaTime);
        if (controller.isGrounded)
            velocity = Vector3.zero;
    }
}
