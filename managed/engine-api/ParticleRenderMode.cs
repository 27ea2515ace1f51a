namespace VeltoEngine
{
    // How a particle renderer draws its particles; stored unchanged by the engine.
    public enum ParticleRenderMode
    {
        Billboard = 0,
        ForwardStretch = 1,        // from the particle forwards along its velocity
        SortedBillboard = 2,       // billboards drawn back to front
        Stretch = 3,               // from the particle backwards along its velocity
        HorizontalBillboard = 4,   // flat in the XZ plane
        VerticalBillboard = 5,     // upright, turned to the camera
    }
}
