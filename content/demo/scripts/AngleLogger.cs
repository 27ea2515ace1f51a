using System.Globalization;
using VeltoEngine;

// Logs its game object's swing angle about z (degrees, -180 to 180) every few
// frames: a hinged pendulum's angle changes sign as it swings.
public class AngleLogger : MonoBehaviour
{
    public int everyFrames = 5;

    void LateUpdate()
    {
        int frame = Time.frameCount;
        if (everyFrames <= 0 || frame % everyFrames != 0)
            return;
        float angle = transform.eulerAngles.z;
        if (angle > 180.0f)
            angle -= 360.0f;
        Debug.Log(string.Format(CultureInfo.InvariantCulture, "{0} angle={1:F1} after frame {2}", name, angle,
            frame));
    }
}
