using VeltoEngine;

// A small heads-up panel drawn with the built-in skin: a box, a label and a
// button that logs its clicks, a name field and a password field; a press on
// a field opens the on-screen keyboard, which it logs.
public class HudPanel : MonoBehaviour
{
    private string m_PlayerName = "Pilot";
    private string m_Password = "velto";

    void OnGUI()
    {
        GUI.Box(new Rect(10, 170, 200, 100), "Velto");
        GUI.Label(new Rect(20, 240, 180, 24), "Tap the button");
        if (GUI.Button(new Rect(60, 180, 120, 40), "Tap"))
            Debug.Log("HudPanel: button clicked");

        bool press = Event.current.type == EventType.PointerDown;
        m_PlayerName = GUI.TextField(new Rect(10, 80, 180, 24), m_PlayerName, 16);
        bool opened = press && Event.current.type == EventType.Used;
        if (opened)
            Debug.Log("HudPanel: keyboard opened");
        m_Password = GUI.PasswordField(new Rect(100, 40, 110, 24), m_Password, '*', 16);
        if (press && !opened && Event.current.type == EventType.Used)
            Debug.Log("HudPanel: keyboard opened (secure)");
    }
}
