using System;
using System.Collections.Generic;
using VeltoEngine;

// The list frame (both copies), the page buttons and the backdrop: what they
// draw in the list's space and how the buttons step the list.
public static class MenuDressingTests
{
    public static void TheFrameCoversAboveAndBelowTheBand()
    {
        FrontEndTestHooks.ClearScene();
        foreach (Type type in FrontEnd.Copies("MenuFrame", true)) {
            string copy = FrontEnd.CopyName(type);
            GameObject gameObject = FrontEndTestHooks.NewGameObject("Frame");
            ScriptUnderTest list = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(
                FrontEnd.Copies("ScrollList", true)[copy == "Assembly-VeltoScript" ? 0 : 1]));
            ScriptUnderTest frame = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(type));
            GUIStyle style = new GUIStyle();
            frame.Set("frameStyle", style);
            FrontEnd.Frame();
            Matrix4x4 matrix = Matrix4x4.TRS(new Vector3(240f, 160f, 0f), Quaternion.identity, Vector3.one);
            list.Set("guiMatrix", matrix);
            FrontEndTestHooks.StartRecording();
            FrontEnd.Repaint(frame.behaviour);
            List<GUIDraw> draws = FrontEnd.TakeDraws();
            Expect.Equal(2, draws.Count, copy + ": two boxes");
            if (draws.Count == 2) {
                Expect.Same(new Rect(-480f, -320f, 960f, 220f), draws[0].position, copy + ": above the band");
                Expect.Same(new Rect(-480f, 100f, 960f, 320f), draws[1].position, copy + ": below the band");
                Expect.True(draws[0].style == FrontEnd.StyleRecord(style), copy + ": in the frame style");
                Expect.Same(matrix, draws[1].matrix, copy + ": in the list's space");
            }
            frame.Set("showFrame", false);
            FrontEnd.Repaint(frame.behaviour);
            Expect.Equal(0, FrontEnd.TakeDraws().Count, copy + ": nothing without the frame");
        }
    }

    static ScriptUnderTest NewButtons(int lastIndex, out ScriptUnderTest list)
    {
        GameObject gameObject = FrontEndTestHooks.NewGameObject("Buttons");
        list = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(FrontEnd.Copies("ScrollList", false)[0]));
        list.Set("manualInitialize", true);
        list.Set("lastIndex", lastIndex);
        ScriptUnderTest buttons = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(
            FrontEnd.Copies("PageButtons", false)[0]));
        FrontEnd.Frame();
        return buttons;
    }

    public static void TheButtonsStepTheTargetWithinThePages()
    {
        FrontEndTestHooks.ClearScene();
        ScriptUnderTest list;
        ScriptUnderTest buttons = NewButtons(2, out list);
        // Clicks at the buttons' centres: back (-110, 110), next (110, 110).
        int[] starts = { 1, 1, 0, 2, 0 };
        float[] xs = { -110f, 110f, -110f, 110f, 110f };
        int[] expected = { 0, 2, 0, 2, 1 };
        for (int row = 0; row < starts.Length; ++row) {
            list.Set("targetIndex", starts[row]);
            FrontEnd.Click(buttons.behaviour, xs[row], 110f);
            Expect.Equal(expected[row], list.Get<int>("targetIndex"),
                "from " + starts[row] + " clicked at " + xs[row]);
        }
        FrontEndTestHooks.StartRecording();
        FrontEnd.Repaint(buttons.behaviour);
        List<GUIDraw> draws = FrontEnd.TakeDraws();
        Expect.Equal(2, draws.Count, "two buttons");
        if (draws.Count == 2) {
            Expect.Same(new Rect(-150f, 95f, 80f, 30f), draws[0].position, "back button");
            Expect.Equal("Back", draws[0].text, "back caption");
            Expect.Same(new Rect(70f, 95f, 80f, 30f), draws[1].position, "next button");
            Expect.Equal("Next", draws[1].text, "next caption");
        }

        ScriptUnderTest single;
        ScriptUnderTest lone = NewButtons(0, out single);
        single.Set("targetIndex", 0);
        FrontEnd.Click(lone.behaviour, -110f, 110f);
        FrontEnd.Click(lone.behaviour, 110f, 110f);
        Expect.Equal(0, single.Get<int>("targetIndex"), "with one page both buttons are disabled");
    }

    public static void TheBackdropIsASquareOfTheScreenHeight()
    {
        FrontEndTestHooks.ClearScene();
        GameObject gameObject = FrontEndTestHooks.NewGameObject("Backdrop");
        ScriptUnderTest backdrop = new ScriptUnderTest((MonoBehaviour)gameObject.AddComponent(
            FrontEnd.Copies("MenuBackdrop", false)[0]));
        FrontEndTestHooks.StartRecording();
        FrontEnd.Repaint(backdrop.behaviour);
        Expect.Equal(0, FrontEnd.TakeDraws().Count, "nothing without a texture");
        Texture2D texture = new Texture2D(64, 64);
        backdrop.Set("backdrop", texture);
        FrontEnd.Repaint(backdrop.behaviour);
        List<GUIDraw> draws = FrontEnd.TakeDraws();
        Expect.Equal(1, draws.Count, "one texture");
        if (draws.Count == 1) {
            Expect.Same(new Rect(-160f, -160f, 320f, 320f), draws[0].position, "square about the pivot");
            Expect.Same(new Vector3(80f, 0f, 0f), draws[0].matrix.MultiplyPointAffine(new Vector3(-160f, -160f, 0f)),
                "its top-left corner on the screen");
            Expect.Equal(texture.GetInstanceID(), draws[0].image, "the backdrop");
        }
    }
}
