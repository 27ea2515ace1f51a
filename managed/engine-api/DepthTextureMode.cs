namespace VeltoEngine
{
    // The extra depth textures a camera renders before its scene, for image
    // effects; stored by the camera as given.
    public enum DepthTextureMode
    {
        None = 0,
        Depth = 1,
        DepthNormals = 2,
    }
}
