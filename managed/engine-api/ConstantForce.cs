namespace VeltoEngine
{
    // Handle of a constant-force component, which pushes its rigidbody every fixed step.
    // TODO: the constant force's members come with the physics classes.
    public class ConstantForce : Behaviour
    {
    }
}
