namespace VeltoEngine
{
    // A player of a networked game, by its player ID: 0 is the server, -1 nobody.
    public struct NetworkPlayer
    {
        private int m_Index;

        public NetworkPlayer(int index)
        {
            m_Index = index;
        }

        // The text of the player ID.
        public override string ToString()
        {
            return m_Index.ToString();
        }

        public override int GetHashCode()
        {
            return m_Index.GetHashCode();
        }

        public override bool Equals(object other)
        {
            return other is NetworkPlayer && ((NetworkPlayer)other).m_Index == m_Index;
        }

        public static bool operator ==(NetworkPlayer a, NetworkPlayer b)
        {
            return a.m_Index == b.m_Index;
        }

        public static bool operator !=(NetworkPlayer a, NetworkPlayer b)
        {
            return a.m_Index != b.m_Index;
        }
    }
}
