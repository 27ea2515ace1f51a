namespace VeltoEngine
{
    // What a physics ray cast hit. The engine fills the whole record; its layout
    // (point, normal, triangle, distance, barycentric pair, collider) is checked
    // against the engine's at start-up, and the engine stores it with the
    // collector's value-copy barrier because of the collider reference.
    public struct RaycastHit
    {
#pragma warning disable 169, 649 // written by the engine only
        private Vector3 m_Point;
        private Vector3 m_Normal;
        private uint m_FaceID;
        private float m_Distance;
        private Vector2 m_UV;
        private Collider m_Collider;
#pragma warning restore 169, 649

        public Vector3 point
        {
            get { return m_Point; }
        }

        public Vector3 normal
        {
            get { return m_Normal; }
        }

        public Collider collider
        {
            get { return m_Collider; }
        }

        // The hit collider's rigidbody; null without a live collider.
        public Rigidbody rigidbody
        {
            get { return m_Collider != null ? m_Collider.attachedRigidbody : null; }
        }

        // The rigidbody's transform, else the collider's; null without either.
        public Transform transform
        {
            get
            {
                Rigidbody body = rigidbody;
                if (body != null)
                    return body.transform;
                return m_Collider != null ? m_Collider.transform : null;
            }
        }
    }
}
