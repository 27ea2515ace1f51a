using System;

namespace VeltoEngine
{
    // Current local time; the GUI times its repeat buttons with it.
    public static class WallClock
    {
        public static DateTime now
        {
            get { return DateTime.Now; }
        }
    }
}
