using System.Globalization;
using VeltoEngine;

// Logs its game object's yaw every few frames, after the animation has
// posed it, and the half-turn event of the clip spinning it.
public class YawLogger : MonoBehaviour
{
    public int everyFrames = 5;

    void LateUpdate()
    {
        int frame = Time.frameCount;
        if (everyFrames <= 0 || frame % everyFrames != 0)
            return;
        Debug.Log(string.Format(CultureInfo.InvariantCulture, "{0} yaw={1:F1} after frame {2}", name,
            transform.eulerAngles.y, frame));
    }

    // Called by the clip's event at its middle.
    void OnHalfTurn()
    {
        Debug.Log(name + " half turn at frame " + Time.frameCount);
    }
}
