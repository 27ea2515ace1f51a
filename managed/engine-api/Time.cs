using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // The game clock as scripts read it.
    public sealed class Time
    {
        // Seconds the current frame (or fixed step) advanced game time by.
        public static extern float deltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
