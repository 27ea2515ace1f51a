using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Base class of script objects without a game object; their native side is
    // a script behaviour without a game object.
    public class ScriptableObject : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern ScriptableObject();
    }
}
