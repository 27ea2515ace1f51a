using System.Globalization;
using VeltoEngine;

// Moves its game object along a direction every frame, logging where it is,
// and ends the run once it has moved for the configured number of frames.
public class Mover : MonoBehaviour
{
    public Vector3 direction = Vector3.forward;
    public float speed = 1.0f;
    public int quitAfterFrames = 60;

    private int m_Frames;

    void Update()
    {
        transform.Translate(direction * (speed * Time.deltaTime));
        ++m_Frames;
        Vector3 position = transform.position;
        Debug.Log(string.Format(CultureInfo.InvariantCulture, "{0} at ({1:F3}, {2:F3}, {3:F3}) after frame {4}", name,
            position.x, position.y, position.z, m_Frames));
        if (m_Frames == quitAfterFrames)
        {
            Debug.Log(name + " quits after " + m_Frames + " frames");
            Application.Quit();
        }
    }
}
