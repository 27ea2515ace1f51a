using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a renderer (mesh, particle, trail or skinned mesh renderer).
    public class Renderer : Component
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The renderer's own copy of its first material, made on first use;
        // setting stores the material (or none) in the first slot.
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The renderer's own copy of every material slot.
        public extern Material[] materials
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
