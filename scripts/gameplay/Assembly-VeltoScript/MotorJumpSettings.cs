using System;
using VeltoEngine;

// The variable-height jump of a MotorDriver and its working state.
[Serializable]
public class MotorJumpSettings
{
    public bool enabled = true;
    // Height reached by a tap of the jump input.
    public float minHeight = 1.0f;
    // Extra height reached while the jump input is held.
    public float holdHeight = 4.1f;
    // How far a jump leans toward the floor normal (0 straight up, 1 along it),
    // from a walkable floor and from one that is too steep.
    public float normalTilt = 0.0f;
    public float steepNormalTilt = 0.5f;

    // Working state.
    public bool airborneFromJump = false;
    public bool jumpHeld = false;
    public float jumpStartTime = 0.0f;
    public float pressTime = -100.0f;
    public Vector3 jumpDirection = Vector3.up;
}
