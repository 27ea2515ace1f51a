using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // Random numbers for scripts, all drawn from one engine generator that is
    // seeded at start-up; scripts cannot seed it.
    public sealed class Random
    {
        // min .. max - 1 (max + 1 .. min when max < min); min when both are equal.
        public static int Range(int min, int max)
        {
            return RandomRangeInt(min, max);
        }

        // A float between the bounds, both included.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int RandomRangeInt(int min, int max);

        // 0 to 1, both included.
        public static extern float value
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern Vector3 onUnitSphere
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern Vector3 insideUnitSphere
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
