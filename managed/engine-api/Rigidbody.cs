namespace VeltoEngine
{
    // Handle of a rigidbody, the physics body of a game object.
    // TODO: the rigidbody's members come with the physics classes.
    public class Rigidbody : Component
    {
    }
}
