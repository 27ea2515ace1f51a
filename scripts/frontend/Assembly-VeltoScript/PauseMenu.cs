using VeltoEngine;

// The in-game pause: a touch that begins on the object's GUI texture (the
// pause button) stops game time and shows a window with a quit and a resume
// button; while not paused it holds the time scale at 1. The button's picture
// is drawn again in front of the other scripts' GUI, which the camera's GUI
// textures lie under: a screen whose GUI covers the button's corner (the skin
// showcase's header) would hide it or dim it.
// The window is modal: while it is open, gamePaused is set, and the level's
// controls (touch buttons, sticks, swipe lists, the screens' GUI) take no
// input; the window's two buttons are the only way on.
public class PauseMenu : MonoBehaviour
{
    // The pause menu whose window is open; none while the game runs.
    static PauseMenu s_OpenPause;

    public const string WindowTitle = "Paused";
    public const string QuitCaption = "Quit";
    public const string ResumeCaption = "Resume";

    public GUISkin skin;
    public AudioClip clickSound;
    public bool paused = false;
    // The pause window's ID: another one where a screen of the same level has
    // a window of that ID (the skin showcase's popup is window 1), so that
    // neither window takes the other's place.
    public int windowID = 1;
    // Whether the window of this pause has been put in front of the level's
    // other windows.
    bool raised = false;

    // Whether a pause window is open in the level: the level's controls read
    // it and ignore every touch while it is set.
    public static bool gamePaused
    {
        get { return s_OpenPause != null; }
    }

    void Start()
    {
        paused = false;
        TrackPause();
    }

    void Update()
    {
        for (int i = 0; i < Input.touchCount; ++i) {
            Touch touch = Input.GetTouch(i);
            if (touch.phase == TouchPhase.Began && guiTexture.HitTest(touch.position))
                paused = true;
        }
        TrackPause();
    }

    // A pause menu that goes away with its window open leaves no pause
    // behind it: neither the open window nor stopped game time, which nothing
    // in the next level would set going again.
    void OnDisable()
    {
        if (s_OpenPause == this)
            s_OpenPause = null;
        if (paused)
            Time.timeScale = 1f;
    }

    // Follows the paused field (the window's buttons and the touches set it).
    void TrackPause()
    {
        if (paused)
            s_OpenPause = this;
        else if (s_OpenPause == this)
            s_OpenPause = null;
    }

    void OnGUI()
    {
        GUI.SetCurrentSkin(skin);
        // The button and the window stand in screen pixels, whatever matrix
        // the scripts before this one left.
        GUI.SetMatrix(Matrix4x4.identity);
        // Depth 0 draws in front of the scripts of the default depth and of
        // the windows.
        GUI.depth = 0;
        DrawButtonPicture();
        TrackPause();
        if (paused) {
            Time.timeScale = 0f;
            GUI.DrawWindow(windowID, new Rect(100f, 80f, 300f, 150f), WindowContents, WindowTitle,
                skin.FindStyleByName(FrontEndNames.WindowStyle));
            // A new window goes behind the windows already shown: a pause
            // puts its window in front once, as it opens.
            if (!raised)
                GUI.RaiseWindow(windowID);
            raised = true;
        } else {
            Time.timeScale = 1f;
            raised = false;
        }
    }

    // Each button acts first and clicks after, so that an object without an
    // audio source still leaves the pause.
    public void WindowContents(int id)
    {
        GUIStyle button = skin.FindStyleByName(FrontEndNames.ButtonStyle);
        if (GUI.DrawButton(new Rect(20f, 96f, 120f, 42f), QuitCaption, button)) {
            Time.timeScale = 1f;
            paused = false;
            TrackPause();
            Application.LoadLevel(FrontEndNames.MenuLevel);
            LeaveStage();
            Click();
        }
        if (GUI.DrawButton(new Rect(160f, 96f, 120f, 42f), ResumeCaption, button)) {
            Time.timeScale = 1f;
            paused = false;
            TrackPause();
            Click();
        }
    }

    // A stage quit keeps what it has decided: its game state saves a clear
    // or reports a lost game (the front end's screens have none).
    void LeaveStage()
    {
        GameObject state = GameObject.Find(ScriptNames.GameState);
        if (state != null)
            ((GameState)state.GetComponent(ScriptNames.GameState)).LeaveStage();
    }

    // The GUI texture's picture where the texture stands on the screen
    // (its rectangle counts from the bottom, the GUI's from the top).
    void DrawButtonPicture()
    {
        GUITexture button = guiTexture;
        if (button == null || button.texture == null)
            return;
        Rect screen = button.GetScreenRect();
        GUI.DrawTextureInRect(new Rect(screen.x, Screen.height - screen.y - screen.height, screen.width,
            screen.height), button.texture);
    }

    void Click()
    {
        AudioSource source = audio;
        if (source != null)
            source.PlayOneShot(clickSound);
    }
}
