using VeltoEngine;

// Shows flashRenderer for exactly the frame whose number a trigger wrote
// into shownFrame (the trigger also enables this behaviour); after that frame
// it hides the renderer and disables itself. The check runs in the late
// pass, so the flash shows in the frame of the shot whatever the order of
// the scripts.
public class FlashBlink : MonoBehaviour
{
    public Renderer flashRenderer;
    public int shownFrame = -1;

    void LateUpdate()
    {
        if (shownFrame == Time.frameCount)
        {
            flashRenderer.enabled = true;
        }
        else
        {
            flashRenderer.enabled = false;
            enabled = false;
        }
    }
}
