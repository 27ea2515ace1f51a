using System;
using System.Collections.Generic;
using System.Reflection;
using VeltoEngine;

// The pause window: touches that begin on the pause button pause, the window
// stops game time, its buttons act and click; without an audio source they
// still act.
public static class PauseMenuTests
{
    static ScriptUnderTest NewPause(bool withAudio, out AudioSource source)
    {
        FrontEnd.NoInput();
        GameObject button = FrontEndTestHooks.NewGameObject("Pause");
        button.transform.localScale = new Vector3(0f, 0f, 1f);
        GUITexture texture = (GUITexture)button.AddComponent(typeof(GUITexture));
        texture.pixelInset = new Rect(0f, 0f, 64f, 64f);
        source = withAudio ? (AudioSource)button.AddComponent(typeof(AudioSource)) : null;
        ScriptUnderTest pause = new ScriptUnderTest((MonoBehaviour)button.AddComponent(
            FrontEnd.Copies("PauseMenu", false)[0]));
        pause.Set("skin", FrontEnd.Skin());
        pause.Set("clickSound", FrontEndTestHooks.MakeClip(240));
        FrontEnd.Frame();
        return pause;
    }

    static void Touches(params float[] xyPhase)
    {
        FrontEndTestHooks.ClearTouches();
        for (int i = 0; i + 2 < xyPhase.Length; i += 3)
            FrontEndTestHooks.AddTouch(i / 3, xyPhase[i], xyPhase[i + 1], (int)xyPhase[i + 2]);
    }

    public static void TouchesBeginningOnTheButtonPause()
    {
        FrontEndTestHooks.ClearScene();
        AudioSource source;
        ScriptUnderTest pause = NewPause(true, out source);
        const float Began = (float)TouchPhase.Began;
        const float Moved = (float)TouchPhase.Moved;
        Touches(200f, 200f, Began);
        FrontEnd.Frame();
        Expect.False(pause.Get<bool>("paused"), "a touch beside the button");
        Touches(30f, 30f, Moved);
        FrontEnd.Frame();
        Expect.False(pause.Get<bool>("paused"), "a touch moving onto the button");
        Touches(30f, 30f, Began, 40f, 20f, Began);
        FrontEnd.Frame();
        FrontEnd.NoInput();
        Expect.True(pause.Get<bool>("paused"), "two fingers on the button");

        FrontEndTestHooks.StartRecording();
        FrontEnd.Repaint(pause.behaviour);
        Expect.Same(0f, Time.timeScale, "time stopped while paused");
        FrontEnd.GUIPass(FrontEnd.PointerEvent(EventType.Repaint, 0f, 0f), FrontEnd.Skin(), Color.white,
            () => pause.Call("WindowContents", 1));
        List<GUIDraw> draws = FrontEnd.TakeDraws();
        Expect.True(draws.Exists(d => d.text == "Quit" && d.position == new Rect(20f, 96f, 120f, 42f)),
            "the quit button in the window");
        Expect.True(draws.Exists(d => d.text == "Resume" && d.position == new Rect(160f, 96f, 120f, 42f)),
            "the resume button in the window");
        float before = Time.time;
        FrontEnd.Frames(4);
        Expect.Same(before, Time.time, "game time frozen");
        Time.timeScale = 1f;
    }

    // The button's picture is drawn in the GUI pass too, where the GUI
    // texture stands (64 x 64 at the bottom-left corner of the 480 x 320
    // screen: from the top, y 256), paused or not.
    public static void TheButtonsPictureIsDrawnInFrontOfTheOtherGUI()
    {
        FrontEndTestHooks.ClearScene();
        AudioSource source;
        ScriptUnderTest pause = NewPause(true, out source);
        Texture2D picture = new Texture2D(64, 64);
        pause.behaviour.guiTexture.texture = picture;
        foreach (bool paused in new bool[] { false, true }) {
            pause.Set("paused", paused);
            FrontEndTestHooks.StartRecording();
            FrontEnd.Repaint(pause.behaviour);
            List<GUIDraw> draws = FrontEnd.TakeDraws();
            GUIDraw button = draws.Find(d => d.image == picture.GetInstanceID());
            Expect.True(button != null, "the picture drawn, paused " + paused);
            if (button != null)
                Expect.Same(new Rect(0f, 256f, 64f, 64f), button.position, "where the texture stands");
        }
        pause.Set("paused", false);
        FrontEnd.Repaint(pause.behaviour);
        pause.behaviour.guiTexture.texture = null;
        FrontEndTestHooks.StartRecording();
        FrontEnd.Repaint(pause.behaviour);
        Expect.Equal(0, FrontEnd.TakeDraws().Count, "no picture, nothing drawn");
    }

    // The window record of the ID, as the GUI layer keeps it.
    static GUIWindowRecord Window(int id)
    {
        PropertyInfo registry = typeof(GUI).GetProperty("windowRegistry", BindingFlags.NonPublic | BindingFlags.Static);
        return ((GUIWindowRegistry)registry.GetValue(null, null)).Get(id);
    }

    // A layout pass that ends the windows, as the event manager's last
    // behaviour ends them.
    static void LayoutPass(Action body)
    {
        IDList list = GUIUtility.GetInGameWindowsIDList();
        GUITestSupport.CallPrivate(typeof(GUIUtility), "BeginGUI", FrontEnd.PointerEvent(EventType.Layout, 0f, 0f), 0,
            0, true, list);
        try {
            GUI.SetCurrentSkin(FrontEnd.Skin());
            body();
        } finally {
            GUITestSupport.CallPrivate(typeof(GUIUtility), "EndGUI", true, true, list);
        }
    }

    // Beside a screen's own window 1 (the skin showcase's popup), the pause
    // window of another ID is kept too, and put in front of it in the pass
    // in which the pause begins; by default the pause window is window 1.
    public static void ThePauseWindowTakesItsIDAndComesToTheFront()
    {
        FrontEndTestHooks.ClearScene();
        AudioSource source;
        ScriptUnderTest pause = NewPause(true, out source);
        Expect.Equal(1, pause.Get<int>("windowID"), "window 1 by default");
        pause.Set("windowID", 2);
        Action passBody = () => {
            GUI.DrawWindow(1, new Rect(50f, 82f, 400f, 156f), id => { }, "Popup");
            pause.Call("OnGUI");
        };
        LayoutPass(passBody);
        pause.Set("paused", true);
        LayoutPass(passBody);
        LayoutPass(passBody);
        GUIWindowRecord popup = Window(1);
        GUIWindowRecord paused = Window(2);
        Expect.True(popup != null && popup.title.text == "Popup", "the popup kept");
        Expect.True(paused != null && paused.title.text == "Paused", "the pause window kept");
        if (popup != null && paused != null)
            Expect.True(paused.depth < popup.depth, "the pause window in front: " + paused.depth + " < " + popup.depth);
        pause.Set("paused", false);
        LayoutPass(passBody);
        LayoutPass(() => { });
        Time.timeScale = 1f;
    }

    // Whether a pause window is open, as the level's controls read it.
    static bool GamePaused()
    {
        PropertyInfo open = FrontEnd.Copies("PauseMenu", false)[0].GetProperty("gamePaused");
        return (bool)open.GetValue(null, null);
    }

    // The game is paused while the window is open: from the touch on the
    // button to either window button, or until the pause menu goes away,
    // which sets game time going again (its level replaced by a load asked
    // for on the frame of the touch: nothing in the next level would).
    public static void TheGameIsPausedWhileTheWindowIsOpen()
    {
        FrontEndTestHooks.ClearScene();
        AudioSource source;
        ScriptUnderTest pause = NewPause(true, out source);
        Expect.False(GamePaused(), "running");
        Touches(30f, 30f, (float)TouchPhase.Began);
        FrontEnd.Frame();
        FrontEnd.NoInput();
        Expect.True(GamePaused(), "a touch on the button");
        Action contents = () => pause.Call("WindowContents", 1);
        FrontEnd.GUIPass(FrontEnd.PointerEvent(EventType.PointerDown, 220f, 117f), FrontEnd.Skin(), Color.white,
            contents);
        FrontEnd.GUIPass(FrontEnd.PointerEvent(EventType.PointerUp, 220f, 117f), FrontEnd.Skin(), Color.white,
            contents);
        Expect.False(GamePaused(), "resumed");
        pause.Set("paused", true);
        FrontEnd.Frame();
        Expect.True(GamePaused(), "paused again");
        FrontEnd.Repaint(pause.behaviour);
        Expect.Same(0f, Time.timeScale, "time stopped");
        pause.behaviour.enabled = false;
        Expect.False(GamePaused(), "the pause menu disabled with its window open");
        Expect.Same(1f, Time.timeScale, "time runs again without the pause menu");
        Time.timeScale = 1f;
    }

    // The window stands in screen pixels whatever GUI matrix the scripts
    // before the pause menu left (the skin showcase's page matrix).
    public static void TheWindowIgnoresTheMatrixLeftByOtherScripts()
    {
        FrontEndTestHooks.ClearScene();
        AudioSource source;
        ScriptUnderTest pause = NewPause(true, out source);
        pause.Set("paused", true);
        Action passBody = () => {
            GUI.SetMatrix(Matrix4x4.TRS(new Vector3(240f, 160f, 0f), Quaternion.identity, new Vector3(0.5f, 0.5f, 1f)));
            pause.Call("OnGUI");
        };
        LayoutPass(passBody);
        LayoutPass(passBody);
        GUIWindowRecord window = Window(1);
        Expect.True(window != null, "the pause window declared");
        if (window != null) {
            Expect.True(window.matrix == Matrix4x4.identity, "the window's matrix: " + window.matrix);
            Expect.Same(new Rect(100f, 80f, 300f, 150f), window.rect, "the window's rectangle");
        }
        pause.Set("paused", false);
        LayoutPass(() => pause.Call("OnGUI"));
        LayoutPass(() => { });
        Time.timeScale = 1f;
    }

    // Window buttons, clicked at their centres in window coordinates.
    public static void TheButtonsResumeOrQuitAndClick()
    {
        FrontEndTestHooks.ClearScene();
        float[] xs = { 220f, 80f };
        string[] names = { "resume", "quit" };
        for (int row = 0; row < 2; ++row) {
            foreach (bool withAudio in new bool[] { true, false }) {
                string what = names[row] + (withAudio ? "" : " without an audio source");
                AudioSource source;
                ScriptUnderTest pause = NewPause(withAudio, out source);
                pause.Set("paused", true);
                FrontEnd.Repaint(pause.behaviour);
                Expect.Same(0f, Time.timeScale, what + ": stopped");
                FrontEnd.CaptureLog();
                Action contents = () => pause.Call("WindowContents", 1);
                FrontEnd.GUIPass(FrontEnd.PointerEvent(EventType.PointerDown, xs[row], 117f), FrontEnd.Skin(),
                    Color.white, contents);
                FrontEnd.GUIPass(FrontEnd.PointerEvent(EventType.PointerUp, xs[row], 117f), FrontEnd.Skin(),
                    Color.white, contents);
                List<string> log = FrontEnd.TakeLog();
                Expect.False(pause.Get<bool>("paused"), what + ": resumed");
                Expect.Same(1f, Time.timeScale, what + ": time runs");
                Expect.False(log.Exists(l => l.Contains("Exception")), what + ": no exception " +
                    string.Join("|", log.ToArray()));
                if (withAudio)
                    Expect.Equal(1, FrontEndTestHooks.OneShotCount(source), what + ": the click");
                FrontEndTestHooks.ClearScene();
            }
        }
    }
}
