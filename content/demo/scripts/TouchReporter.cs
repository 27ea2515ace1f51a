using System.Globalization;
using VeltoEngine;

// Logs every touch the input manager holds each frame, with the mouse buttons
// that the touches stand in for, and the acceleration whenever it changes, so
// that a run shows what the screen and the device reported.
public class TouchReporter : MonoBehaviour
{
    public int mouseButtons = 3;

    bool reportedAcceleration;
    Vector3 lastAcceleration;

    void Update()
    {
        Vector3 acceleration = Input.acceleration;
        if (!reportedAcceleration || acceleration != lastAcceleration)
        {
            Debug.Log(string.Format(CultureInfo.InvariantCulture, "Acceleration ({0:F1}, {1:F1}, {2:F1})",
                acceleration.x, acceleration.y, acceleration.z));
            reportedAcceleration = true;
            lastAcceleration = acceleration;
        }
        int count = Input.touchCount;
        for (int i = 0; i < count; ++i)
        {
            Touch touch = Input.GetTouch(i);
            Debug.Log(string.Format(CultureInfo.InvariantCulture,
                "Touch {0} {1} at ({2:F1}, {3:F1}) moved ({4:F1}, {5:F1}) taps {6}", touch.fingerId, touch.phase,
                touch.position.x, touch.position.y, touch.deltaPosition.x, touch.deltaPosition.y, touch.tapCount));
        }
        for (int button = 0; button < mouseButtons; ++button)
        {
            if (Input.GetMouseButtonDown(button))
                Debug.Log("Mouse button " + button + " down");
            if (Input.GetMouseButtonUp(button))
                Debug.Log("Mouse button " + button + " up");
        }
    }
}
