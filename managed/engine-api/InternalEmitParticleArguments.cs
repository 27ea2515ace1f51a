using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // The arguments of ParticleEmitter.Emit as the engine reads them in place.
    [StructLayout(LayoutKind.Sequential)]
    internal struct InternalEmitParticleArguments
    {
        public Vector3 pos;
        public Vector3 velocity;
        public float size;
        public float energy;             // lifetime, seconds
        public Color color;
        public float rotation;           // degrees
        public float angularVelocity;    // degrees per second
    }
}
