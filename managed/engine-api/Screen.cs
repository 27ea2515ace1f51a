using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // The screen: its size in pixels and its orientation.
    public sealed class Screen
    {
        public static extern int width
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The orientation in effect; a request takes effect before the next frame is drawn.
        public static extern ScreenOrientation orientation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool showCursor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool lockCursor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
