using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of the operation that makes an asset bundle from data handed to
    // the engine; made by the engine only. The bundle is there once the
    // operation is done.
    public class AssetBundleCreateRequest : AsyncOperation
    {
        public AssetBundleCreateRequest()
        {
        }

        // The created bundle (loaded when needed), or null when there is none.
        public extern Object assetBundle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
