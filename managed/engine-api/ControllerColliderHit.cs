namespace VeltoEngine
{
    // A collider a character controller touched during Move, handed to
    // "OnControllerColliderHit". Filled by the engine.
    public class ControllerColliderHit
    {
#pragma warning disable 169, 414, 649 // written by the engine only
        private CharacterController m_Controller;
        private Collider m_Collider;
        private Vector3 m_Point;
        private Vector3 m_Normal;
        private Vector3 m_MoveDirection;
        private float m_MoveLength;
        private short m_Push;
#pragma warning restore 169, 414, 649

        public Collider collider
        {
            get { return m_Collider; }
        }

        public Vector3 point
        {
            get { return m_Point; }
        }

        public Vector3 normal
        {
            get { return m_Normal; }
        }

        public Vector3 moveDirection
        {
            get { return m_MoveDirection; }
        }
    }
}
