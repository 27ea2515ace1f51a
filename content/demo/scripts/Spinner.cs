using VeltoEngine;

// Turns its game object about its own y axis by a fixed angle every frame.
public class Spinner : MonoBehaviour
{
    public float degreesPerFrame = 3.0f;

    void Update()
    {
        transform.Rotate(0.0f, degreesPerFrame, 0.0f);
    }
}
