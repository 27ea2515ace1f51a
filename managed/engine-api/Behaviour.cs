using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Handle of a component that takes part in the per-frame update lists.
    public class Behaviour : Component
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
