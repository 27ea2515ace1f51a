namespace VeltoEngine
{
    // The axes Transform.Translate and Transform.Rotate move along: the world's
    // or the transform's own.
    public enum RelativeSpace
    {
        World = 0,
        Self = 1,
    }
}
