using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // The immediate-mode GUI's per-pass state that the event, the control IDs
    // and the clip stack read: the enabled flag, the changed flag, the GUI
    // depth and the GUI matrix. Skins, controls and the in-game windows come
    // with the GUI controls; their entry points here do nothing yet.
    public static class GUI
    {
        private static bool s_Enabled = true;
        private static bool s_Changed;

        // While false, only repaint, layout and used events reach controls.
        public static bool enabled
        {
            get { return s_Enabled; }
            set { s_Enabled = value; }
        }

        // Set when the user changed a control's value during the pass.
        public static bool changed
        {
            get { return s_Changed; }
            set { s_Changed = value; }
        }

        // The GUI matrix of the running pass (identity at its start).
        public static Matrix4x4 matrix
        {
            get { return GUIClip.GetMatrix(); }
            set
            {
                Event evt = Event.current;
                GUIClip.SetMatrix(evt, evt.type, value);
            }
        }

        internal static void SetChanged(bool changed)
        {
            s_Changed = changed;
        }

        // The per-pass state at the start of every pass.
        internal static void ResetGUIState()
        {
            s_Enabled = true;
        }

        // Skins come with the GUI controls.
        internal static void SetCurrentSkin(object skin)
        {
        }

        // The in-game windows come with GUI windows: the engine's windows pass
        // and its end do nothing yet.
        private static void BeginWindows(Event evt, int skinMode, IDList idList, int editorWindowInstanceID)
        {
        }

        internal static void EndWindows(IDList idList)
        {
        }

        // ---- The engine's GUI-wide drawing state (colours, enabled flag, materials) ----

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_UpdateColors(ref Color color, ref Color backgroundColor,
            ref Color contentColor);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetEnabled(bool enabled);

        internal static extern Material blendMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        internal static extern Material blitMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The GUI depth of the behaviour whose OnGUI runs: lower depths are in front.
        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
