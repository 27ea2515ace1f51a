using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a mesh filter: the mesh its game object's mesh renderer draws.
    public sealed class MeshFilter : Component
    {
        // Setting it also hands the mesh to the game object's mesh renderer.
        public extern Mesh sharedMesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
