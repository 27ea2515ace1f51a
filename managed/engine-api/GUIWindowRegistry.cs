using System.Collections.Generic;

namespace VeltoEngine
{
    // The in-game windows of one host by window ID.
    public sealed class GUIWindowRegistry
    {
        private Dictionary<int, GUIWindowRecord> m_Windows = new Dictionary<int, GUIWindowRecord>();

        public int count
        {
            get { return m_Windows.Count; }
        }

        // The records in the table's order.
        internal IEnumerable<GUIWindowRecord> records
        {
            get { return m_Windows.Values; }
        }

        // The record of the ID, or null (quietly).
        public GUIWindowRecord Get(int windowID)
        {
            GUIWindowRecord record;
            m_Windows.TryGetValue(windowID, out record);
            return record;
        }

        // The record of the ID, or null after logging an error.
        public GUIWindowRecord FindWindow(int windowID)
        {
            GUIWindowRecord record = Get(windowID);
            if (record == null)
                Debug.LogError("No GUI window with the ID " + windowID);
            return record;
        }

        internal void Add(GUIWindowRecord record)
        {
            m_Windows[record.windowID] = record;
        }

        // Keeps only the given records (the windows declared in the latest
        // layout event).
        internal void Replace(Dictionary<int, GUIWindowRecord> windows)
        {
            m_Windows = windows;
        }
    }
}
