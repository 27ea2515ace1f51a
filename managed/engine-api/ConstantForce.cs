namespace VeltoEngine
{
    // Handle of a constant-force component, which pushes its rigidbody every fixed step.
    public class ConstantForce : Behaviour
    {
    }
}
