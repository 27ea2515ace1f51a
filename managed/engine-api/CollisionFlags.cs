namespace VeltoEngine
{
    // Which sides of a character controller touched something during a move.
    [System.Flags]
    public enum CollisionFlags
    {
        None = 0,
        Sides = 1,
        Above = 2,
        Below = 4
    }
}
