using VeltoEngine;

// Drives a rigidbody ball with the device's tilt and turns it to match the
// distance it rolled: one circumference along world x turns it once about
// world z (negative sense), along world z once about world x. Needs a
// collider and a rigidbody.
public class TiltRoller : MonoBehaviour
{
    // The last push; its y is never written.
    public Vector3 pushDirection = Vector3.zero;
    public float pushForce = 0.0f;
    // 2 pi times the collider's half-extent along world x.
    public float rollCircumference;
    // Position at the end of the previous spin step.
    public Vector3 lastPosition;

    void Start()
    {
        rollCircumference = 6.2831855f * collider.bounds.extents.x;
        lastPosition = transform.position;
    }

    // The push, in the fixed step where the rigidbody moves.
    void FixedUpdate()
    {
        Vector3 tilt = Input.acceleration;
        pushDirection.x = -tilt.y;
        pushDirection.z = tilt.x;
        rigidbody.AddForce(pushDirection * pushForce * Time.deltaTime);
    }

    // The spin, once the frame's moves are done. A collider of no width has
    // no circumference to roll over: it moves without turning.
    void LateUpdate()
    {
        Vector3 moved = transform.position - lastPosition;
        if (rollCircumference > 0.0f)
            transform.Rotate(new Vector3(moved.z, 0.0f, -moved.x) / rollCircumference * 360.0f, RelativeSpace.World);
        lastPosition = transform.position;
    }
}
