namespace VeltoEngine
{
    // A screen resolution record; the engine requires the type.
    public struct Resolution
    {
    }
}
