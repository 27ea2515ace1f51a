using System;

namespace VeltoEngine
{
    // Thrown by GUIUtility.ExitGUI to abandon the rest of an OnGUI call; the
    // pass then ends quietly.
    public sealed class GUIExitException : Exception
    {
    }
}
