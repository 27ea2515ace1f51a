namespace VeltoEngine
{
    // Handle of a particle emitter.
    // TODO: the emitter's members come with the particle classes.
    public class ParticleEmitter : Component
    {
    }
}
