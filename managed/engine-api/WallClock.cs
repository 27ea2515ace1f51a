using System;

namespace VeltoEngine
{
    // Current local time; the GUI times its repeating scroll buttons and track
    // presses with it.
    public static class WallClock
    {
        // Null reads the local time; tests put a clock of their own here.
        private static Func<DateTime> s_Source;

        public static DateTime now
        {
            get { return s_Source != null ? s_Source() : DateTime.Now; }
        }

        internal static Func<DateTime> source
        {
            get { return s_Source; }
            set { s_Source = value; }
        }
    }
}
