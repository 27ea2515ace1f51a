using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a light component.
    public class Light : Behaviour
    {
        public extern LightType type
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Color color
        {
            set { INTERNAL_set_color(ref value); }
        }

        // The engine clamps it to 0..8.
        public extern float intensity
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Values below 0 store 0.
        public extern float range
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_color(ref Color value);
    }
}
