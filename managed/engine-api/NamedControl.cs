namespace VeltoEngine
{
    // A control registered under a name so that scripts can focus it by name.
    internal sealed class NamedControl
    {
        private int m_WindowID;
        private int m_ControlID;
        private int m_ScriptInstanceID;

        // Named outside any in-game window (windows come with their own GUI pass).
        public NamedControl(int controlID)
        {
            m_ScriptInstanceID = GUIUtility.currentScriptInstanceID;
            m_WindowID = -1;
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

        public void Focus()
        {
            GUIUtility.keyboardFocusControl = m_ControlID;
            GUIUtility.SetKeyboardScriptInstanceID(m_ScriptInstanceID);
        }
    }
}
