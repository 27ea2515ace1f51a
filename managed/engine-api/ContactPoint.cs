namespace VeltoEngine
{
    // One contact of a collision, seen from the receiving script's collider:
    // the normal points away from the other collider. Its size and offsets are
    // checked against the engine's record when the engine assembly loads.
    public struct ContactPoint
    {
#pragma warning disable 169, 649 // written by the engine only
        public Vector3 point;
        public Vector3 normal;
        public Collider thisCollider;
        public Collider otherCollider;
#pragma warning restore 169, 649
    }
}
