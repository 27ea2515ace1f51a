using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a particle animator: forces, damping, size growth and the
    // five colours a particle passes through over its life.
    public sealed class ParticleAnimator : Component
    {
        // Relative size growth per second.
        public extern float sizeGrow
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Constant acceleration.
        public Vector3 force
        {
            set { INTERNAL_set_force(ref value); }
        }

        // Velocity factor per second (1: no damping).
        public extern float damping
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A new array of the five colours each time; setting needs exactly five.
        public extern Color[] colorAnimation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_force(ref Vector3 value);
    }
}
