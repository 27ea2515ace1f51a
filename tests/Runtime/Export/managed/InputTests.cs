using System;
using VeltoEngine;

// The native fixture sets: axes "Twins" (0.5 and -0.8) and "Tie" (0.5 and
// -0.5), mouse button 0 held and button 2 pressed this frame, the key
// "space" pressed this frame, one touch at (10, 20), and render textures of
// format 0 only.
public static class InputTests
{
    private static string Raised(Action action)
    {
        try
        {
            action();
            return "nothing";
        }
        catch (Exception e)
        {
            return e.GetType().Name + ": " + e.Message;
        }
    }

    public static void GetAxisPicksTheStrongestValue()
    {
        Expect.Same(-0.8f, Input.GetAxis("Twins"), "the stronger one");
        Expect.Same(0.5f, Input.GetAxis("Tie"), "the earlier one on a tie");
        Expect.Same(0.0f, Input.GetAxis("NoSuchAxis"), "no such axis");
        Expect.Same(0.0f, Input.GetAxis("twins"), "names compare exactly");
    }

    public static void KeysAndMouseButtons()
    {
        Expect.True(Input.GetKeyDown("space"), "space");
        Expect.False(Input.GetKeyDown("a"), "a");
        Expect.Equal("VeltoException: Input Key named: no such key is unknown", Raised(() => Input.GetKeyDown("no such key")),
            "unknown key");
        Expect.True(Input.GetMouseButton(0), "0 held");
        Expect.False(Input.GetMouseButtonDown(0), "0 not pressed now");
        Expect.True(Input.GetMouseButton(2), "2 pressed counts as held");
        Expect.True(Input.GetMouseButtonDown(2), "2 pressed");
        Expect.False(Input.GetMouseButtonUp(2), "2 not released");
        foreach (int button in new int[] { 207, -324, int.MaxValue, int.MinValue })
        {
            Expect.False(Input.GetMouseButton(button), button + " held");
            Expect.False(Input.GetMouseButtonDown(button), button + " down");
            Expect.False(Input.GetMouseButtonUp(button), button + " up");
        }
    }

    public static void TouchesOfTheLatestUpdate()
    {
        Expect.Equal(1, Input.touchCount, "count");
        Touch touch = Input.GetTouch(0);
        Expect.Same(new Vector2(10, 20), touch.position, "position");
        Expect.Equal(TouchPhase.Began, touch.phase, "phase");
        Touch[] all = Input.touches;
        Expect.Equal(1, all.Length, "array");
        Expect.False(object.ReferenceEquals(all, Input.touches), "a new array each time");
        Expect.Equal("VeltoException: Index out of bounds.", Raised(() => Input.GetTouch(1)), "the count as index");
        Expect.Equal("VeltoException: Index out of bounds.", Raised(() => Input.GetTouch(-1)), "-1");
    }

    public static void RenderTextureFormatsOutsideTheTableAreUnsupported()
    {
        Expect.True(SystemInfo.supportsRenderTextures, "render textures");
        Expect.True(SystemInfo.SupportsRenderTextureFormat(RenderTextureFormat.ARGB32), "0");
        Expect.False(SystemInfo.SupportsRenderTextureFormat(RenderTextureFormat.RGB565), "4");
        foreach (int format in new int[] { -1, 8, 11, 12, int.MaxValue })
            Expect.False(SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)format), format.ToString());
    }

    public static void TheTimeScaleStaysBelowOneHundred()
    {
        float before = Time.timeScale;
        Time.timeScale = 99.9f;
        Expect.Same(99.9f, Time.timeScale, "99.9");
        Time.timeScale = 0;
        Expect.Same(0.0f, Time.timeScale, "0 stops time");
        LogRecorder.Start();
        Time.timeScale = 100;
        Time.timeScale = float.NaN;
        Expect.Equal("Error: Time.timeScale is out of range. Needs to be between 0.01 and 100.|" +
            "Error: Time.timeScale is out of range. Needs to be between 0.01 and 100.", LogRecorder.Stop(), "refused");
        Expect.Same(0.0f, Time.timeScale, "kept");
        Time.timeScale = before;
    }

    public static void PreferencesReadIntegersOnly()
    {
        // The store holds "Float" 1.5 and "Text" "seven" (written by the fixture).
        Expect.Equal(3, PlayerPrefs.GetInt("Float", 3), "a float gives the default");
        Expect.Equal(4, PlayerPrefs.GetInt("Text", 4), "a text gives the default");
        Expect.Equal(0, PlayerPrefs.GetInt("Missing"), "a missing key gives 0");
        Expect.Equal(-2, PlayerPrefs.GetInt("Missing", -2), "or the default given");
        PlayerPrefs.SetInt("Score", 12);
        Expect.True(PlayerPrefs.HasKey("Score"), "stored");
        Expect.Equal(12, PlayerPrefs.GetInt("Score", 5), "read back");
        PlayerPrefs.DeleteKey("Score");
        Expect.False(PlayerPrefs.HasKey("Score"), "deleted");
        Expect.True(PlayerPrefs.HasKey("Float"), "any value counts as a key");
    }

    public static void TwoKeyboardsShareTheOneOnTheScreen()
    {
        iPhoneKeyboard first = iPhoneKeyboard.Open("a", iPhoneKeyboardType.Default, true, false, false);
        iPhoneKeyboard second = iPhoneKeyboard.Open("b", iPhoneKeyboardType.NumberPad, false, false, false, true, "hint");
        SceneTestHooks.TypeIntoKeyboard("cd");
        Expect.Equal("bcd", first.text, "first");
        Expect.Equal("bcd", second.text, "second");
        Expect.False(second.done, "not done");
        second.Destroy();
        second.Destroy();
        Expect.Equal("", second.text, "a destroyed request reads nothing");
        Expect.False(second.done, "nor a done flag");
        first.Destroy();
    }

    public static void TheScreenTakesOrientationRequests()
    {
        ScreenOrientation before = Screen.orientation;
        Screen.orientation = ScreenOrientation.LandscapeRight;
        Expect.Equal(before, Screen.orientation, "the orientation changes only before the next frame");
        Expect.True(Screen.width > 0 && Screen.height > 0, "a size");
    }
}
