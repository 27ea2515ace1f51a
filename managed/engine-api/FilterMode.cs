namespace VeltoEngine
{
    // How a texture is sampled between texels.
    public enum FilterMode
    {
        Point = 0,
        Bilinear = 1,
        Trilinear = 2,
    }
}
