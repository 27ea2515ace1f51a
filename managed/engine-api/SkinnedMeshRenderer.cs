using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a skinned mesh renderer: draws its mesh deformed by its bones.
    public sealed class SkinnedMeshRenderer : Renderer
    {
        // One transform per bind pose of the mesh; getting gives a new array.
        public extern Transform[] bones
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Mesh sharedMesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Bones per vertex: 0 follows the quality level, else 1, 2 or 4.
        public extern int quality
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Skin every frame, also while no camera sees the renderer.
        public extern bool updateWhenOffscreen
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Bounds of the deformed mesh in the renderer's local space.
        public Bounds localBounds
        {
            get { Bounds value = new Bounds(); INTERNAL_get_localBounds(out value); return value; }
            set { INTERNAL_set_localBounds(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localBounds(out Bounds value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_localBounds(ref Bounds value);
    }
}
