namespace VeltoEngine
{
    // Handle of a mesh renderer: draws its mesh filter's mesh with the
    // renderer's materials, one submesh per material.
    public sealed class MeshRenderer : Renderer
    {
    }
}
