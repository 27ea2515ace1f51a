namespace VeltoEngine
{
    // Handle of a capsule collider; scripts take it by type to switch it on or off.
    public class CapsuleCollider : Collider
    {
    }
}
