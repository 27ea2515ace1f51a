namespace VeltoEngine
{
    // An entry of the download cache's index; the engine requires the type.
    public struct CacheIndex
    {
    }
}
