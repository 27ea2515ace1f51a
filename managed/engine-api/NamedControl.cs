namespace VeltoEngine
{
    // A control registered under a name so that scripts can focus it by name.
    internal sealed class NamedControl
    {
        private int m_WindowID;
        private int m_ControlID;
        private int m_ScriptInstanceID;

        // Remembers the in-game window whose function names the control (-1
        // outside window functions).
        public NamedControl(int controlID)
        {
            m_ScriptInstanceID = GUIUtility.currentScriptInstanceID;
            GUIWindowRecord window = GUI.currentWindow;
            m_WindowID = window != null ? window.windowID : -1;
            m_ControlID = controlID;
        }

        public int controlID
        {
            get { return m_ControlID; }
        }

        public int windowID
        {
            get { return m_WindowID; }
        }

        // Focuses the control and its window (-1: no window), also outside a
        // GUI pass.
        public void Focus()
        {
            GUIUtility.keyboardFocusControl = m_ControlID;
            GUI.focusedWindow = m_WindowID;
            GUIUtility.SetKeyboardScriptInstanceID(m_ScriptInstanceID);
        }
    }
}
