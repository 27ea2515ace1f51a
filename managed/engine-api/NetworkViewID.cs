using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // The identity of a networked object on every peer (12 bytes, the native
    // record's layout): a level prefix and a number, of a scene or an
    // allocated kind. The all-zero value names no object.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkViewID
    {
        private int m_LevelPrefix;
        private int m_ID;
        private int m_Type;

        public static NetworkViewID unassigned
        {
            get { return new NetworkViewID(); }
        }

        public static bool operator ==(NetworkViewID a, NetworkViewID b)
        {
            return a.m_LevelPrefix == b.m_LevelPrefix && a.m_ID == b.m_ID && a.m_Type == b.m_Type;
        }

        public static bool operator !=(NetworkViewID a, NetworkViewID b)
        {
            return !(a == b);
        }

        public override bool Equals(object other)
        {
            return other is NetworkViewID && this == (NetworkViewID)other;
        }

        public override int GetHashCode()
        {
            return m_ID ^ (m_LevelPrefix << 16) ^ (m_Type << 30);
        }

        public override string ToString()
        {
            if (m_Type == 1)
                return "SceneID: " + (uint)m_ID + " Level Prefix: " + (uint)m_LevelPrefix;
            return "AllocatedID: " + m_ID;
        }
    }
}
