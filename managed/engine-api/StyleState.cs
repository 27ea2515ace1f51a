using System;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // One look of a GUI style (normal, hover, active, focused and their "on"
    // forms): a background image and a text colour. Changing the text colour
    // refreshes the native copy of the style that claimed the state.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public class StyleState
    {
        public Texture2D background;
        [SerializeField]
        private Color m_TextColor = new Color(0f, 0f, 0f, 1f);
        // The style that claimed the state; not part of the saved data.
        [NonSerialized]
        internal GUIStyle owner;

        public Color textColor
        {
            get { return m_TextColor; }
            set
            {
                m_TextColor = value;
                if (owner != null)
                    owner.ApplyToNativeCache();
            }
        }
    }
}
