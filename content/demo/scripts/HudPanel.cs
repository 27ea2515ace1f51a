using VeltoEngine;

// A small heads-up panel drawn with the built-in skin: a box, a label and a
// button that logs its clicks.
public class HudPanel : MonoBehaviour
{
    void OnGUI()
    {
        GUI.Box(new Rect(10, 170, 200, 100), "Velto");
        GUI.Label(new Rect(20, 240, 180, 24), "Tap the button");
        if (GUI.Button(new Rect(60, 180, 120, 40), "Tap"))
            Debug.Log("HudPanel: button clicked");
    }
}
