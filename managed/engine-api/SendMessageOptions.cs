namespace VeltoEngine
{
    // Passed with every by-name message; the engine accepts it and does not act on it.
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1,
    }
}
