using System;
using System.Collections.Generic;
using VeltoEngine;

// The frame-rate displays on real time: the figures after an interval, the
// GUI text made and removed, the label drawn.
public static class FrameRateTests
{
    static ScriptUnderTest Add(string className)
    {
        GameObject holder = FrontEndTestHooks.NewGameObject(className);
        ScriptUnderTest display = new ScriptUnderTest((MonoBehaviour)holder.AddComponent(
            FrontEnd.Copies(className, false)[0]));
        FrontEnd.Frame();
        display.Set("frames", 0);
        display.Set("lastTime", (double)Time.realtimeSinceStartup);
        return display;
    }

    // count frames over the seconds, evenly.
    static void Run(int count, float seconds)
    {
        for (int i = 0; i < count; ++i)
            FrontEndTestHooks.Step(seconds / count, false);
    }

    public static void TheLabelShowsFramesPerSecondEachHalfSecond()
    {
        FrontEndTestHooks.ClearScene();
        ScriptUnderTest label = Add("FrameRateLabel");
        Run(15, 0.4875f);
        Expect.Same(0f, label.Get<float>("fps"), "nothing before the interval");
        Expect.Equal(15, label.Get<int>("frames"), "frames counted");
        Run(1, 0.0325f);
        Expect.Near(30.769f, label.Get<float>("fps"), 2e-3f, "16 frames over 0.52 s");
        Expect.Equal(0, label.Get<int>("frames"), "counter restarted");
        FrontEndTestHooks.StartRecording();
        FrontEnd.Repaint(label.behaviour);
        List<GUIDraw> draws = FrontEnd.TakeDraws();
        Expect.Equal(1, draws.Count, "one label");
        if (draws.Count == 1) {
            Expect.Same(new Rect(5f, 5f, 100f, 30f), draws[0].position, "at (5, 5)");
            Expect.Equal("FPS: 30.8", draws[0].text, "its text");
        }
        Run(15, 0.5f);
        Run(1, 0.5f / 15f);
        Expect.Near(30f, label.Get<float>("fps"), 0.1f, "a steady 30 per second");
    }

    // The label x and y pixels from its anchor, a point of the screen in
    // fractions of its size: the front end's label 30 pixels above the
    // bottom-left corner stands there on every screen.
    static readonly object[][] AnchorCases = {
        // screen width, height, anchor, x, y, the label's rectangle
        new object[] { 480, 320, new Vector2(0f, 0f), 5, 5, new Rect(5f, 5f, 100f, 30f) },
        new object[] { 480, 320, new Vector2(0f, 1f), 3, -30, new Rect(3f, 290f, 100f, 30f) },
        new object[] { 960, 640, new Vector2(0f, 1f), 3, -30, new Rect(3f, 610f, 100f, 30f) },
        new object[] { 1024, 768, new Vector2(1f, 0.5f), -100, 0, new Rect(924f, 384f, 100f, 30f) },
        new object[] { 481, 321, new Vector2(0.5f, 0.5f), 0, 0, new Rect(240f, 160f, 100f, 30f) },
    };

    public static void TheLabelKeepsItsPlaceFromItsAnchorOnEveryScreen()
    {
        FrontEndTestHooks.ClearScene();
        ScriptUnderTest label = Add("FrameRateLabel");
        foreach (object[] row in AnchorCases) {
            int width = (int)row[0];
            int height = (int)row[1];
            FrontEndTestHooks.SetScreenSize(width, height);
            label.Set("anchor", (Vector2)row[2]);
            label.Set("x", (int)row[3]);
            label.Set("y", (int)row[4]);
            FrontEndTestHooks.StartRecording();
            FrontEnd.Repaint(label.behaviour);
            List<GUIDraw> draws = FrontEnd.TakeDraws();
            Expect.Equal(1, draws.Count, width + " x " + height + ": one label");
            if (draws.Count == 1)
                Expect.Same((Rect)row[5], draws[0].position, width + " x " + height + " from " + row[2]);
        }
        FrontEndTestHooks.SetScreenSize(480, 320);
    }

    public static void TheTextShowsMillisecondsAndFramesPerSecond()
    {
        FrontEndTestHooks.ClearScene();
        ScriptUnderTest text = Add("FrameRateText");
        Run(30, 30f * 1.02f / 31f);
        Expect.True(text.Get<GUIText>("label") == null, "no text before the interval");
        Run(1, 1.02f / 31f);
        GUIText label = text.Get<GUIText>("label");
        Expect.True(label != null, "a text made");
        if (label != null) {
            Vector2 offset;
            Expect.Equal("32.9 ms (30.4 fps)", FrontEndTestHooks.TextOf(label, out offset), "31 frames over 1.02 s");
            Expect.Equal("Frame rate", label.gameObject.name, "its object");
            Expect.Same(new Vector2(5f, 55f), offset, "its offset");
            text.behaviour.enabled = false;
            Expect.True(label == null, "removed when the display is disabled");
        }
    }
}
