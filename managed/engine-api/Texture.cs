namespace VeltoEngine
{
    // Base class of the engine's textures, as GUI contents refer to them.
    public class Texture : Object
    {
    }
}
