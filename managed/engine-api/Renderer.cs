namespace VeltoEngine
{
    // Handle of a renderer (mesh, particle, trail or skinned mesh renderer).
    // TODO: the renderer's members come with the renderer classes.
    public class Renderer : Component
    {
    }
}
