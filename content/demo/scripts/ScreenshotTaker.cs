using VeltoEngine;

// Asks for one screenshot of the screen after a few frames; the player writes
// it as a PNG into its documents folder at the end of that frame.
public class ScreenshotTaker : MonoBehaviour
{
    public int atFrame = 5;
    public string fileName = "velto-demo.png";

    void Update()
    {
        if (Time.frameCount != atFrame)
            return;
        Application.CaptureScreenshot(fileName);
        Debug.Log("Screenshot " + fileName + " requested at frame " + atFrame);
    }
}
