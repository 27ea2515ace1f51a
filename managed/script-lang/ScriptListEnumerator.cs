using System.Collections;

namespace VeltoScript.Lang
{
    // Enumerates any list and can replace the current element, so a script
    // loop can write its loop variable back. The count is read at every step:
    // elements appended during the loop are visited.
    public class ScriptListEnumerator : IEnumerator
    {
        private IList m_List;
        private int m_Index;

        public ScriptListEnumerator(IList list)
        {
            m_List = list;
            m_Index = -1;
        }

        public int Index
        {
            get { return m_Index; }
        }

        public void Reset()
        {
            m_Index = -1;
        }

        public bool MoveNext()
        {
            m_Index = checked(m_Index + 1);
            return m_Index < m_List.Count;
        }

        public object Current
        {
            get { return m_List[m_Index]; }
        }

        public void Update(object value)
        {
            m_List[m_Index] = value;
        }
    }
}
