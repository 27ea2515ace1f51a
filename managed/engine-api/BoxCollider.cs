namespace VeltoEngine
{
    // Handle of a box collider; scripts take it by type to switch it on or off.
    public class BoxCollider : Collider
    {
    }
}
