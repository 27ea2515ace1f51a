using VeltoEngine;

// A small heads-up panel drawn with the built-in skin: a box, a label and a
// button that logs its clicks, and a slider that logs its new value.
public class HudPanel : MonoBehaviour
{
    private float m_Slider = 0.25f;

    void OnGUI()
    {
        GUI.Box(new Rect(10, 170, 200, 100), "Velto");
        GUI.Label(new Rect(20, 240, 180, 24), "Tap the button");
        if (GUI.Button(new Rect(60, 180, 120, 40), "Tap"))
            Debug.Log("HudPanel: button clicked");
        DrawSlider(new Rect(270, 225, 180, 12));
    }

    // A slider from 0 to 1 that logs its value when the user changes it.
    void DrawSlider(Rect track)
    {
        float value = GUI.HorizontalSlider(track, m_Slider, 0f, 1f);
        if (value == m_Slider)
            return;
        m_Slider = value;
        Debug.Log("HudPanel: slider " + value.ToString("0.00"));
    }
}
