using System;
using System.Collections.Generic;
using VeltoEngine;

// The slideshow, both copies: its timeline of target pages on real time, the
// pages it draws around the target, its set-up, and a show without slides.
public static class ScreenFaderTests
{
    static bool IsScriptLanguage(Type type)
    {
        return FrontEnd.CopyName(type) == "Assembly-VeltoScript";
    }

    sealed class Show
    {
        public ScriptUnderTest fader;
        public ScriptUnderTest list;
        public Texture2D[] pages;
    }

    static Show NewShow(Type type, int pageCount)
    {
        FrontEnd.NoInput();
        GameObject gameObject = FrontEndTestHooks.NewGameObject("Show");
        Show show = new Show();
        show.list = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(
            FrontEnd.Copies("ScrollList", true)[IsScriptLanguage(type) ? 0 : 1]));
        show.list.Set("manualInitialize", true);
        show.fader = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(type));
        show.pages = new Texture2D[pageCount];
        for (int i = 0; i < pageCount; ++i)
            show.pages[i] = new Texture2D(256, 384);
        show.fader.Set("pages", show.pages);
        FrontEnd.Frame();
        show.list.Set("updateEnabled", false);
        return show;
    }

    // Real time, the target page with 4 pages (last index 3).
    static readonly float[][] Timeline = {
        new float[] { 0f, -1f }, new float[] { 1.2f, -1f }, new float[] { 1.3f, 0f }, new float[] { 3.7f, 0f },
        new float[] { 3.8f, 1f }, new float[] { 6.2f, 1f }, new float[] { 6.3f, 2f }, new float[] { 8.7f, 2f },
        new float[] { 8.8f, 3f }, new float[] { 11.2f, 3f }, new float[] { 11.3f, 4f }, new float[] { 12.4f, 4f },
        new float[] { 12.6f, -1f }, new float[] { 13.8f, 0f },
    };

    public static void TheTargetStepsEveryTwoAndAHalfSeconds()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in FrontEnd.Copies("ScreenFader", true)) {
            foreach (float[] row in Timeline)
                Expect.Equal((int)row[1], (int)type.GetMethod("TargetAt").Invoke(null, new object[] { row[0], 3 }),
                    FrontEnd.CopyName(type) + ": target at " + row[0] + " s");
        }
    }

    static int TargetNow(Type type)
    {
        return (int)type.GetMethod("TargetAt").Invoke(null, new object[] { Time.realtimeSinceStartup, 3 });
    }

    static string PageDraws(Show show, List<GUIDraw> draws)
    {
        List<string> found = new List<string>();
        Rect page = show.fader.Get<Rect>("pageRect");
        foreach (GUIDraw draw in draws) {
            int index = Array.FindIndex(show.pages, t => t != null && t.GetInstanceID() == draw.image);
            if (index >= 0)
                found.Add(index + "@" + Math.Round(draw.position.y - page.y, 2) + ":" + Math.Round(draw.color.a, 2));
        }
        return string.Join(" ", found.ToArray());
    }

    // The pass sets the target from the real time and draws around it.
    public static void ThePagesSlideVerticallyAroundTheTarget()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in FrontEnd.Copies("ScreenFader", true)) {
            string copy = FrontEnd.CopyName(type);
            Show show = NewShow(type, 4);
            Expect.Same(new Rect(-128f, -192f, 256f, 384f), show.fader.Get<Rect>("pageRect"), copy + ": page rect");
            Expect.Same(new Vector3(240f, 160f, 0f), show.fader.Get<Vector3>("position"), copy + ": pivot");
            Expect.Same(256f, show.list.Get<float>("itemWidth"), copy + ": item width");
            Expect.Equal(3, show.list.Get<int>("lastIndex"), copy + ": last index");
            Expect.Same(new Rect(-128f, -192f, 256f, 384f), show.list.Get<Rect>("touchRect"), copy + ": touch area");

            // Nothing is drawn while the target is -1.
            while (TargetNow(type) != -1)
                FrontEnd.Frame();
            FrontEndTestHooks.StartRecording();
            FrontEnd.Repaint(show.fader.behaviour);
            Expect.Equal(-1, show.list.Get<int>("targetIndex"), copy + ": target at the start");
            Expect.Equal(0, FrontEnd.TakeDraws().Count, copy + ": nothing at target -1");

            // On to page 1, 3.75 .. 6.25 s into the cycle.
            while (TargetNow(type) != 1)
                FrontEnd.Frame();
            float[] positions = { 1f, 0.75f, 1.25f, 3.95f };
            string[] expected = { "1@0:1", "1@96:0.75 0@-288:0.25", "1@-96:0.75 2@288:0.25", "" };
            for (int row = 0; row < positions.Length; ++row) {
                show.list.Set("scrollPosition", positions[row]);
                FrontEndTestHooks.StartRecording();
                FrontEnd.Repaint(show.fader.behaviour);
                Expect.Equal(1, show.list.Get<int>("targetIndex"), copy + ": target page 1");
                Expect.Equal(expected[row], PageDraws(show, FrontEnd.TakeDraws()),
                    copy + ": pages at position " + positions[row]);
            }
            Matrix4x4 matrix = show.list.Get<Matrix4x4>("guiMatrix");
            Expect.Same(240f, matrix.m03, copy + ": the list gets the matrix");
        }
    }

    public static void AShowWithoutSlidesDrawsNothing()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in FrontEnd.Copies("ScreenFader", true)) {
            Show show = NewShow(type, 0);
            while (Time.realtimeSinceStartup < 2f)
                FrontEnd.Frame();
            FrontEndTestHooks.StartRecording();
            FrontEnd.Repaint(show.fader.behaviour);
            Expect.Equal(0, FrontEnd.TakeDraws().Count, FrontEnd.CopyName(type) + ": nothing drawn");
        }
    }
}
