namespace VeltoEngine
{
    // Handle of a sphere collider; scripts take it by type to switch it on or off.
    public class SphereCollider : Collider
    {
    }
}
