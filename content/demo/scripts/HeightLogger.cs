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

    // The collision record reaches scripts once the physics bindings exist;
    // until then the parameterless form is called.
    void OnCollisionEnter()
    {
        Debug.Log(name + " collision enter");
    }
}
