using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a sound asset.
    public class AudioClip : Object
    {
        // Seconds; 0 when the clip has no sound.
        public extern float length
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
