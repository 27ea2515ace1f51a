namespace VeltoEngine
{
    // How GUI.DrawTexture fits a texture into a rectangle.
    public enum TextureFit
    {
        Stretch = 0,      // fills the rectangle, ignoring the aspect
        CropToFill = 1,   // fills the rectangle, cropping the texture
        FitInside = 2     // keeps the aspect, centred inside the rectangle
    }
}
