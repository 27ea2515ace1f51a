using System.Globalization;
using VeltoEngine;

// Logs the height of its game object every few frames, so that the log shows
// a rigidbody falling and coming to rest, and the moment it lands.
public class HeightLogger : MonoBehaviour
{
    public int everyFrames = 10;

    private int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (everyFrames <= 0 || m_Frames % everyFrames != 0)
            return;
        Debug.Log(string.Format(CultureInfo.InvariantCulture, "{0} y={1:F2} after frame {2}", name,
            transform.position.y, m_Frames));
    }

    // What it landed on and how fast the two met.
    void OnCollisionEnter(Collision c)
    {
        Debug.Log(string.Format(CultureInfo.InvariantCulture, "{0} collision enter: hit {1} at speed {2:F2}", name,
            c.collider.name, c.relativeVelocity.magnitude));
    }
}
