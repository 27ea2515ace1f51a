namespace VeltoEngine
{
    // Handle of an asset loaded from an asset bundle in the background; made by
    // the engine only.
    public class AssetBundleRequest : AsyncOperation
    {
        public AssetBundleRequest()
        {
        }
    }
}
