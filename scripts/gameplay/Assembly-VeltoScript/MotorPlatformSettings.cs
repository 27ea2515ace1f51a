using System;
using VeltoEngine;

// Riding moving platforms: the platform under the character, the anchor
// that follows it and the velocity carried after leaving it.
[Serializable]
public class MotorPlatformSettings
{
    // Working state: the collider's transform under the character in this step.
    public Transform touchedPlatform;
    // Working state: the platform being ridden.
    public Transform currentPlatform;
    public bool enabled = true;
    public PlatformTransferMode transferMode = PlatformTransferMode.TransferAlways;

    // Working state.
    public Vector3 anchorLocal = Vector3.zero;
    public Vector3 anchorWorld = Vector3.zero;
    public Quaternion rotationLocal = new Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    public Quaternion rotationWorld = new Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    public Matrix4x4 previousMatrix = Matrix4x4.zero;
    public Vector3 platformVelocity = Vector3.zero;
    public bool justBoarded = false;
}
