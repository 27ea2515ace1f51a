using System;
using VeltoEngine;

// The speed limits, accelerations and gravity of a MotorDriver, with its
// velocity and floor contact as working state.
[Serializable]
public class MotorMovementSettings
{
    // Speed factor by the slope angle of the motion in degrees, uphill positive.
    public AnimationCurve slopeSpeedCurve = new AnimationCurve(new Keyframe(-90.0f, 1.0f), new Keyframe(0.0f, 1.0f),
                                                               new Keyframe(90.0f, 0.0f));
    public float forwardSpeed = 10.0f;
    public float sideSpeed = 10.0f;
    public float backSpeed = 10.0f;
    public float groundAcceleration = 30.0f;
    public float airAcceleration = 20.0f;
    public float gravity = 10.0f;
    public float terminalFallSpeed = 20.0f;

    // Working state.
    public int lastCollisionFlags = 0;
    public Vector3 velocity = Vector3.zero;
    public Vector3 carriedVelocity = Vector3.zero;
    public Vector3 contactPoint = Vector3.zero;
    public Vector3 previousContactPoint = new Vector3(float.PositiveInfinity, 0.0f, 0.0f);
}
