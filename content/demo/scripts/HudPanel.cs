using VeltoEngine;

// A small heads-up panel drawn with the built-in skin: a box, a label and a
// button that logs its clicks, a name field and a password field (a press on
// a field opens the on-screen keyboard, which it logs), and a "Settings"
// window with a toggle that logs when it flips and a slider that logs its new
// value; the window drags by the rest of its area.
public class HudPanel : MonoBehaviour
{
    private Rect m_Settings = new Rect(250, 175, 220, 140);
    private bool m_Toggle;
    private float m_Slider = 0.25f;
    private string m_PlayerName = "Pilot";
    private string m_Password = "velto";

    void OnGUI()
    {
        GUI.DrawBox(new Rect(10, 170, 200, 100), "Velto");
        GUI.DrawLabel(new Rect(20, 240, 180, 24), "Tap the button");
        if (GUI.DrawButton(new Rect(60, 180, 120, 40), "Tap"))
            Debug.Log("HudPanel: button clicked");

        bool press = Event.currentEvent.type == EventType.PointerDown;
        m_PlayerName = GUI.EditTextField(new Rect(10, 80, 180, 24), m_PlayerName, 16);
        bool opened = press && Event.currentEvent.type == EventType.Used;
        if (opened)
            Debug.Log("HudPanel: keyboard opened");
        m_Password = GUI.EditPasswordField(new Rect(100, 40, 110, 24), m_Password, '*', 16);
        if (press && !opened && Event.currentEvent.type == EventType.Used)
            Debug.Log("HudPanel: keyboard opened (secure)");
        m_Settings = GUI.DrawWindow(1, m_Settings, SettingsWindow, "Settings");
    }

    void SettingsWindow(int id)
    {
        bool toggle = GUI.DrawToggle(new Rect(20, 90, 180, 30), m_Toggle, "Sound");
        if (toggle != m_Toggle) {
            m_Toggle = toggle;
            Debug.Log("HudPanel: toggle " + (toggle ? "on" : "off"));
        }
        DrawSlider(new Rect(20, 50, 180, 12));
        GUI.DragWindowArea();   // the rest of the window drags it
    }

    // A slider from 0 to 1 that logs its value when the user changes it.
    void DrawSlider(Rect track)
    {
        float value = GUI.DrawHorizontalSlider(track, m_Slider, 0f, 1f);
        if (value == m_Slider)
            return;
        m_Slider = value;
        Debug.Log("HudPanel: slider " + value.ToString("0.00"));
    }
}
