namespace VeltoEngine
{
    // The orientation the screen is laid out in, or automatic rotation with the device.
    public enum ScreenOrientation
    {
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 3,
        LandscapeRight = 4,
        AutoRotation = 5,
    }
}
