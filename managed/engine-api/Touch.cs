using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // One finger on the screen as of the latest input update: a snapshot
    // filled by the engine (32 bytes, the native record's layout).
    [StructLayout(LayoutKind.Sequential)]
    public struct Touch
    {
        private int m_FingerId;
        private Vector2 m_Position;
        private Vector2 m_PositionDelta;
        private float m_TimeDelta;
        private int m_TapCount;
        private TouchPhase m_Phase;

        public int fingerId
        {
            get { return m_FingerId; }
        }

        // Pixels from the bottom-left corner.
        public Vector2 position
        {
            get { return m_Position; }
        }

        // Movement during the current frame.
        public Vector2 deltaPosition
        {
            get { return m_PositionDelta; }
        }

        public int tapCount
        {
            get { return m_TapCount; }
        }

        public TouchPhase phase
        {
            get { return m_Phase; }
        }
    }
}
