namespace VeltoEngine
{
    // What a texture shows outside 0..1.
    public enum TextureWrapMode
    {
        Repeat = 0,
        Clamp = 1,
    }
}
