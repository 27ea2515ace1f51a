namespace VeltoEngine
{
    // Handle of a physics joint between two rigidbodies.
    public class Joint : Component
    {
    }
}
