namespace VeltoEngine
{
    // Kind of a light; other values are stored too and reported by the engine.
    public enum LightType
    {
        Spot = 0,
        Directional = 1,
        Point = 2
    }
}
