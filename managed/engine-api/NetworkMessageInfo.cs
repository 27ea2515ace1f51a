using System.Runtime.InteropServices;

namespace VeltoEngine
{
    // What a script learns of a network message (24 bytes, the native record's
    // layout): when it was sent, by which player, for which view.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkMessageInfo
    {
        private double m_TimeStamp;
        private int m_Sender;
        private NetworkViewID m_ViewID;

        // Seconds; -1 when the message carried no time.
        public double timestamp
        {
            get { return m_TimeStamp; }
        }

        public NetworkPlayer sender
        {
            get { return new NetworkPlayer(m_Sender); }
        }

        public NetworkViewID networkViewID
        {
            get { return m_ViewID; }
        }
    }
}
