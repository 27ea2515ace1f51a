using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // The game clock as scripts read it.
    public sealed class Time
    {
        // Seconds of game time at the start of this frame (or fixed step).
        public static extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Seconds the current frame (or fixed step) advanced game time by.
        public static extern float deltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Values below 100 are taken (0 stops game time); others are refused and logged.
        public static extern float timeScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int frameCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float realtimeSinceStartup
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
