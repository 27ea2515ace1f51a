using VeltoEngine;

// The in-game pause: a touch that begins on the object's GUI texture (the
// pause button) stops game time and shows a window with a quit and a resume
// button; while not paused it holds the time scale at 1.
public class PauseMenu : MonoBehaviour
{
    public const string WindowTitle = "Paused";
    public const string QuitCaption = "Quit";
    public const string ResumeCaption = "Resume";

    public GUISkin skin;
    public AudioClip clickSound;
    public bool paused = false;

    void Start()
    {
        paused = false;
    }

    void Update()
    {
        for (int i = 0; i < Input.touchCount; ++i) {
            Touch touch = Input.GetTouch(i);
            if (touch.phase == TouchPhase.Began && guiTexture.HitTest(touch.position))
                paused = true;
        }
    }

    void OnGUI()
    {
        GUI.SetCurrentSkin(skin);
        if (paused) {
            Time.timeScale = 0f;
            GUI.DrawWindow(1, new Rect(100f, 80f, 300f, 150f), WindowContents, WindowTitle,
                skin.FindStyleByName(FrontEndNames.WindowStyle));
        } else {
            Time.timeScale = 1f;
        }
    }

    // Each button acts first and clicks after, so that an object without an
    // audio source still leaves the pause.
    public void WindowContents(int windowID)
    {
        GUIStyle button = skin.FindStyleByName(FrontEndNames.ButtonStyle);
        if (GUI.DrawButton(new Rect(20f, 96f, 120f, 42f), QuitCaption, button)) {
            Time.timeScale = 1f;
            paused = false;
            Application.LoadLevel(FrontEndNames.MenuLevel);
            Click();
        }
        if (GUI.DrawButton(new Rect(160f, 96f, 120f, 42f), ResumeCaption, button)) {
            Time.timeScale = 1f;
            paused = false;
            Click();
        }
    }

    void Click()
    {
        AudioSource source = audio;
        if (source != null)
            source.PlayOneShot(clickSound);
    }
}
