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
            Expect.Equal("FPS: 30.77", draws[0].text, "its text");
        }
        Run(15, 0.5f);
        Run(1, 0.5f / 15f);
        Expect.Near(30f, label.Get<float>("fps"), 0.1f, "a steady 30 per second");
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
            Expect.Equal("32.9 ms (30.39 fps)", FrontEndTestHooks.TextOf(label, out offset), "31 frames over 1.02 s");
            Expect.Equal("Frame rate", label.gameObject.name, "its object");
            Expect.Same(new Vector2(5f, 55f), offset, "its offset");
            text.behaviour.enabled = false;
            Expect.True(label == null, "removed when the display is disabled");
        }
    }
}
