namespace VeltoEngine
{
    // A ray from an origin along a direction. Rays come from the engine (camera
    // screen-point rays) and go to the physics ray casts.
    public struct Ray
    {
#pragma warning disable 649 // written by the engine only
        private Vector3 m_Origin;
        private Vector3 m_Direction;
#pragma warning restore 649

        public Vector3 origin
        {
            get { return m_Origin; }
        }

        public Vector3 direction
        {
            get { return m_Direction; }
        }

        public override string ToString()
        {
            return string.Format("Origin: {0}, Dir: {1}", m_Origin, m_Direction);
        }
    }
}
