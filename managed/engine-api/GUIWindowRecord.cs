namespace VeltoEngine
{
    // One in-game window as its latest declaration left it: frame style, title,
    // function, rectangle, stacking depth and the GUI state (colours, matrix,
    // skin, enabled) its function runs with.
    public sealed class GUIWindowRecord
    {
        // Prefix of the name whose hash is a window's control-ID hint.
        private const string kHintPrefix = "GUIWindow";

        public GUIStyle style;
        public GUIContent title = new GUIContent();
        public GUIWindowCallback function;
        public GUISkin skin;
        public Rect rect;
        public int depth;   // smaller is further in front
        public int windowID;
        public bool used;   // declared since the latest layout event began
        public bool moved;  // dragged since the last declaration, which then keeps the rectangle
        public bool forceRect;
        public Color color;
        public Color backgroundColor;
        public Color contentColor;
        public Matrix4x4 matrix;
        public int idHint;
        public bool enabled;

        // Set once a missing function has been reported, until one is given.
        private bool m_ReportedNoFunction;

        internal GUIWindowRecord(int windowID, int depth)
        {
            this.windowID = windowID;
            this.depth = depth;
            idHint = (kHintPrefix + windowID).GetHashCode();
        }

        // Back to the GUI state of the declaration.
        public void ApplyGUIState()
        {
            GUI.SetColor(color);
            GUI.SetBackgroundColor(backgroundColor);
            GUI.SetContentColor(contentColor);
            GUI.SetMatrix(matrix);
            GUI.SetCurrentSkin(skin);
            GUI.SetEnabled(enabled);
        }

        // Runs the function inside a clip of the window's rectangle, so that
        // (0, 0) is the window's top-left corner. Only the focused window's
        // controls show keyboard focus.
        public void RunFunction()
        {
            GUIUtility.NextControlID(idHint, FocusKind.Passive);
            GUI.currentWindow = this;
            GUIClip.Push(rect);
            GUIStyle.keyboardFocusVisible = GUI.focusedWindow == windowID;
            try {
                AutoLayoutUtility.current.topLevel.RewindCursor();
                if (function != null) {
                    function(windowID);
                } else if (!m_ReportedNoFunction) {
                    m_ReportedNoFunction = true;
                    Debug.LogError("The GUI window " + windowID + " has no window function; it shows only its frame");
                }
            } finally {
                GUIStyle.keyboardFocusVisible = true;
                Event evt = Event.currentEvent;
                GUIClip.Pop(evt, evt.type);
                GUI.currentWindow = null;
            }
        }

        internal void SetFunction(GUIWindowCallback newFunction)
        {
            function = newFunction;
            if (newFunction != null)
                m_ReportedNoFunction = false;
        }
    }
}
