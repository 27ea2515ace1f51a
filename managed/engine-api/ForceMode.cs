namespace VeltoEngine
{
    // How a force is applied to a rigidbody.
    public enum ForceMode
    {
        Force = 0,                 // continuous, mass-dependent
        Impulse = 1,               // instant, mass-dependent
        VelocityChange = 2,        // instant, mass-independent
        SmoothImpulse = 3,         // an impulse spread over the step
        SmoothVelocityChange = 4,  // a velocity change spread over the step
        Acceleration = 5           // continuous, mass-independent
    }
}
