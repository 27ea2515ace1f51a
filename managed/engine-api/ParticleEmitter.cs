using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a particle emitter: switches emission, chooses world or local
    // space and emits single particles.
    public class ParticleEmitter : Component
    {
        // Whether the emitter emits on its own.
        public extern bool emit
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Whether particles are simulated in world space; particles alive keep
        // their coordinates when it changes.
        public extern bool useWorldSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // One particle with exactly these values (rotation in degrees, angular
        // velocity in degrees per second); dropped when the emitter is full.
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color, float rotation, float angularVelocity)
        {
            InternalEmitParticleArguments args = new InternalEmitParticleArguments();
            args.pos = pos;
            args.velocity = velocity;
            args.size = size;
            args.energy = energy;
            args.color = color;
            args.rotation = rotation;
            args.angularVelocity = angularVelocity;
            Emit3(ref args);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Emit3(ref InternalEmitParticleArguments args);
    }
}
