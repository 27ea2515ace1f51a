using System;
using System.Runtime.CompilerServices;

namespace VeltoEngine
{
    // The text-editing settings of a GUI skin: cursor and selection colours
    // and the cursor's blink speed.
    [Serializable]
    public sealed class GUISettings
    {
        [SerializeField]
        private bool m_WordOnDoubleClick = true;
        [SerializeField]
        private bool m_LineOnTripleClick = true;
        [SerializeField]
        private Color m_CursorColor = Color.white;
        [SerializeField]
        private float m_CursorFlashSpeed = -1f;
        [SerializeField]
        private Color m_SelectionColor = new Color(0.5f, 0.5f, 1f, 1f);

        public bool wordOnDoubleClick
        {
            get { return m_WordOnDoubleClick; }
        }

        public bool lineOnTripleClick
        {
            get { return m_LineOnTripleClick; }
        }

        public Color cursorColor
        {
            get { return m_CursorColor; }
        }

        // Blinks per second; 0 keeps the cursor on; a negative value takes the
        // platform's default.
        public float cursorFlashSpeed
        {
            get { return m_CursorFlashSpeed >= 0f ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed(); }
        }

        public Color selectionColor
        {
            get { return m_SelectionColor; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetCursorFlashSpeed();
    }
}
