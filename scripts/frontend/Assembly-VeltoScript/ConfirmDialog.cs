using VeltoEngine;

// The menu's two confirmation windows, shown on request at the same place:
// the reset window deletes the saved-progress flag (the next level start
// begins a new game), the fire-mode window stores 0 (the fire button) or 1
// (the stick) in the game state's fire mode and at once in its preference
// key. Either button of a window hides it; nothing else does. While a window
// is shown (windowShown) the menu's touch buttons act on no touch: a window's
// own buttons are the only choice.
public class ConfirmDialog : MonoBehaviour
{
    // The level's dialog while it is enabled; none without one.
    static ConfirmDialog s_Dialog;

    public const string ResetTitle = "Start again?";
    public const string ResetConfirmCaption = "Reset";
    public const string ResetCancelCaption = "Keep";
    public const string OptionTitle = "Fire with";
    public const string OptionButtonCaption = "Button";
    public const string OptionStickCaption = "Stick";

    public GUISkin skin;
    public AudioClip clickSound;
    public bool showReset = false;
    public bool showOption = false;

    // Whether a window of the level's dialog is shown.
    public static bool windowShown
    {
        get { return s_Dialog != null && (s_Dialog.showReset || s_Dialog.showOption); }
    }

    public void OnEnable()
    {
        s_Dialog = this;
    }

    // A dialog that goes away with a window shown leaves no window behind.
    public void OnDisable()
    {
        if (s_Dialog == this)
            s_Dialog = null;
    }

    public void Start()
    {
        showReset = false;
        showOption = false;
    }

    public void OpenReset()
    {
        showReset = true;
    }

    public void OpenOption()
    {
        showOption = true;
    }

    public void OnGUI()
    {
        GUI.SetCurrentSkin(skin);
        if (showReset)
            GUI.DrawWindow(1, new Rect(5.0f, 120.0f, 300.0f, 150.0f), ResetWindow, ResetTitle,
                skin.FindStyleByName(FrontEndNames.WindowStyle));
        if (showOption)
            GUI.DrawWindow(2, new Rect(5.0f, 120.0f, 300.0f, 150.0f), OptionWindow, OptionTitle,
                skin.FindStyleByName(FrontEndNames.WindowStyle));
    }

    public void ResetWindow(int windowID)
    {
        GUIStyle button = skin.FindStyleByName(FrontEndNames.ButtonStyle);
        if (GUI.DrawButton(new Rect(20.0f, 96.0f, 120.0f, 42.0f), ResetConfirmCaption, button))
        {
            audio.PlayOneShot(clickSound);
            PlayerPrefs.DeleteKey(PreferenceKeys.ProgressFlag);
            showReset = false;
        }
        if (GUI.DrawButton(new Rect(160.0f, 96.0f, 120.0f, 42.0f), ResetCancelCaption, button))
        {
            audio.PlayOneShot(clickSound);
            showReset = false;
        }
    }

    public void OptionWindow(int windowID)
    {
        GUIStyle button = skin.FindStyleByName(FrontEndNames.ButtonStyle);
        if (GUI.DrawButton(new Rect(20.0f, 96.0f, 120.0f, 42.0f), OptionButtonCaption, button))
        {
            audio.PlayOneShot(clickSound);
            GameState.stickFire = 0;
            PlayerPrefs.SetInt(PreferenceKeys.FireMode, 0);
            showOption = false;
        }
        if (GUI.DrawButton(new Rect(160.0f, 96.0f, 120.0f, 42.0f), OptionStickCaption, button))
        {
            audio.PlayOneShot(clickSound);
            GameState.stickFire = 1;
            PlayerPrefs.SetInt(PreferenceKeys.FireMode, 1);
            showOption = false;
        }
    }
}
