namespace VeltoEngine
{
    // An axis-aligned box as centre and extents (half the size on each axis).
    // Laid out as the engine's AABB; boxes come from the engine.
    public struct Bounds
    {
#pragma warning disable 649 // written by the engine only
        private Vector3 m_Center;
        private Vector3 m_Extents;
#pragma warning restore 649

        public Vector3 center
        {
            get { return m_Center; }
        }

        public Vector3 extents
        {
            get { return m_Extents; }
        }

        public override string ToString()
        {
            return string.Format("Center: {0}, Extents: {1}", m_Center, m_Extents);
        }

        public override int GetHashCode()
        {
            return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2);
        }

        // Exact: NaN equals NaN, 0 equals -0.
        public override bool Equals(object other)
        {
            if (!(other is Bounds))
                return false;
            Bounds b = (Bounds)other;
            return m_Center.Equals(b.m_Center) && m_Extents.Equals(b.m_Extents);
        }
    }
}
