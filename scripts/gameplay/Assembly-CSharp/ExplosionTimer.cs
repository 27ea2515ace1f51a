using VeltoEngine;

// Sets an explosion off on a timer: a copy of the prefab at this object's
// place after firstDelay seconds, then one every interval seconds (none
// again when interval is 0 or less). The explosion level shows the effect
// with it.
public class ExplosionTimer : MonoBehaviour
{
    public GameObject explosion;
    // Seconds of game time.
    public float firstDelay = 0.5f;
    public float interval = 0.0f;
    // Game time of the next explosion.
    private float m_Next;

    private void Start()
    {
        m_Next = Time.time + firstDelay;
    }

    private void Update()
    {
        if (m_Next < 0.0f || Time.time < m_Next)
            return;
        Instantiate(explosion, transform.position, transform.rotation);
        m_Next = interval > 0.0f ? m_Next + interval : -1.0f;
    }
}
