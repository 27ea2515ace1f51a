namespace VeltoEngine
{
    // What a collision message tells a script about the other body: its
    // rigidbody (null without one), its collider, the velocity of the other
    // body relative to the receiver, and the contact points. The engine builds
    // a new one for each delivery.
    public class Collision
    {
#pragma warning disable 169, 649 // written by the engine only
        public Vector3 relativeVelocity;
        public Rigidbody rigidbody;
        public Collider collider;
        public ContactPoint[] contacts;
#pragma warning restore 169, 649

        // The other body's game object: its rigidbody's while that lives, else its collider's.
        public GameObject gameObject
        {
            get { return rigidbody != null ? rigidbody.gameObject : collider.gameObject; }
        }
    }
}
