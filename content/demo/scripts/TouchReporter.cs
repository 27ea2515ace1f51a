using System.Globalization;
using VeltoEngine;

// Logs every touch the input manager holds each frame, with the mouse buttons
// that the touches stand in for, so that a run shows what the screen reported.
public class TouchReporter : MonoBehaviour
{
    public int mouseButtons = 3;

    void Update()
    {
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
