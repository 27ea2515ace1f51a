using VeltoEngine;

// Shows the frame number in the object's GUI text and logs when the first
// touch of a frame lands on the text.
public class FrameCounter : MonoBehaviour
{
    GUIText counter;

    void Start()
    {
        counter = (GUIText)GetComponent(typeof(GUIText));
    }

    void Update()
    {
        if (counter == null)
            return;
        counter.text = "Frame " + Time.frameCount;
        if (Input.touchCount > 0)
        {
            Touch touch = Input.GetTouch(0);
            if (counter.HitTest(new Vector3(touch.position.x, touch.position.y, 0)))
                Debug.Log("FrameCounter: hit");
        }
    }
}
