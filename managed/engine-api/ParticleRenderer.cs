using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a particle renderer: how the emitter's particles are drawn.
    public sealed class ParticleRenderer : Renderer
    {
        public extern ParticleRenderMode particleRenderMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The largest on-screen size as a fraction of the view width.
        public extern float maxParticleSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
