namespace VeltoEngine
{
    // Colour format of a render texture.
    public enum RenderTextureFormat
    {
        ARGB32 = 0,
        Depth = 1,
        RTFormat2 = 2,
        DepthAlt = 3,
        RGB565 = 4,
        ARGB4444 = 5,
        ARGB1555 = 6,
        Default = 7,
    }
}
