using System;
using VeltoEngine;

// The look settings of a MotorDriver: yaw turns the character, pitch tilts
// pitchTransform (the camera) within minPitch..maxPitch degrees.
[Serializable]
public class MotorLookSettings
{
    public Transform pitchTransform;
    public float yawSensitivity = 15.0f;
    public float pitchSensitivity = 15.0f;
    public float minPitch = -60.0f;
    public float maxPitch = 60.0f;
    // Working state: the accumulated pitch, degrees.
    public float pitch = 0.0f;
}
