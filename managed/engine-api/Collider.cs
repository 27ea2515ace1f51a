namespace VeltoEngine
{
    // Handle of a physics collider, the shape a ray cast hits.
    // TODO: the collider's members (attached rigidbody, bounds, ray cast...) come
    // with the physics classes.
    public class Collider : Component
    {
    }
}
