using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a trail renderer: the ribbon drawn behind a moving game object.
    public sealed class TrailRenderer : Renderer
    {
        // Seconds a recorded point lives.
        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Ribbon width at the head (the object).
        public extern float startWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Ribbon width at the tail.
        public extern float endWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Destroy the game object once the trail has been seen and died out.
        public extern bool autodestruct
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
