using System;
using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // Four integer edge offsets (padding, margins, borders) of a GUI style. A
    // change is passed on to the native copy of the owning style; offsets that
    // scripts create have no owner.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public class EdgeOffsets
    {
        [SerializeField]
        private int m_Left;
        [SerializeField]
        private int m_Right;
        [SerializeField]
        private int m_Top;
        [SerializeField]
        private int m_Bottom;
        // The style that claimed the offsets; not part of the saved data.
        [NonSerialized]
        internal GUIStyle m_SourceStyle;


        public int left
        {
            get { return m_Left; }
            set
            {
                m_Left = value;
                ApplyToOwner();
            }
        }

        public int right
        {
            get { return m_Right; }
            set
            {
                m_Right = value;
                ApplyToOwner();
            }
        }

        public int top
        {
            get { return m_Top; }
            set
            {
                m_Top = value;
                ApplyToOwner();
            }
        }

        public int bottom
        {
            get { return m_Bottom; }
            set
            {
                m_Bottom = value;
                ApplyToOwner();
            }
        }

        public int horizontal
        {
            get { return m_Left + m_Right; }
        }

        public int vertical
        {
            get { return m_Top + m_Bottom; }
        }

        // The rectangle grown by the offsets.
        public Rect Add(Rect rect)
        {
            return new Rect(rect.x - m_Left, rect.y - m_Top, rect.width + m_Left + m_Right,
                rect.height + m_Top + m_Bottom);
        }

        // The rectangle shrunk by the offsets.
        public Rect Remove(Rect rect)
        {
            return new Rect(rect.x + m_Left, rect.y + m_Top, rect.width - m_Left - m_Right,
                rect.height - m_Top - m_Bottom);
        }

        public override string ToString()
        {
            return string.Format("EdgeOffsets (l:{0} r:{1} t:{2} b:{3})",
                new object[] { m_Left, m_Right, m_Top, m_Bottom });
        }

        private void ApplyToOwner()
        {
            if (m_SourceStyle != null)
                m_SourceStyle.ApplyToNativeCache();
        }
    }
}
