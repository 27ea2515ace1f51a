namespace VeltoEngine
{
    // Automatic layout of the GUI controls. The GUI passes begin it and
    // calculate it at the end of every layout pass; the layout groups come
    // with the layout controls, so both do nothing yet.
    public static class GUILayoutUtility
    {
        internal static void Begin(int instanceID)
        {
        }

        internal static void Layout()
        {
        }
    }
}
