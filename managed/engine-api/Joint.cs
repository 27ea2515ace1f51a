namespace VeltoEngine
{
    // Handle of a physics joint between two rigidbodies.
    // TODO: the joint's members come with the physics classes.
    public class Joint : Component
    {
    }
}
