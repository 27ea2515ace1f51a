using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a text asset.
    public class TextAsset : Object
    {
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public override string ToString()
        {
            return text;
        }
    }
}
