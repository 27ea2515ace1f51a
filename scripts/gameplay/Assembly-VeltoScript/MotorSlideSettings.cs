using System;

// Sliding down floors steeper than the controller's slope limit.
[Serializable]
public class MotorSlideSettings
{
    public bool enabled = true;
    public float slideSpeed = 15.0f;
    // How much input across the slope steers the slide, and how much input
    // along it changes the slide's speed.
    public float sideControl = 1.0f;
    public float alongControl = 0.4f;
}
