using VeltoEngine;

// Bends the arm: turns its game object from 0 to 90 degrees about z over a
// number of frames and logs when it gets there.
public class Bender : MonoBehaviour
{
    public int frames = 60;
    int m_Frame;

    void Update()
    {
        if (m_Frame >= frames)
            return;
        m_Frame++;
        float angle = 90.0f * m_Frame / frames;
        transform.localEulerAngles = new Vector3(0, 0, angle);
        if (m_Frame == frames)
            Debug.Log("Bender: 90 degrees");
    }
}
