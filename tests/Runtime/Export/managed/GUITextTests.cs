using System;
using VeltoEngine;

// Run with a built-in font whose letters advance 8 pixels and whose lines are
// 16 high.
public static class GUITextTests
{
    private static GUIText NewGUIText(string text)
    {
        GameObject gameObject = new GameObject("Counter");
        gameObject.transform.position = new Vector3(0.5f, 0.5f, 0);
        GUIText guiText = (GUIText)gameObject.AddComponent(typeof(GUIText));
        guiText.text = text;
        return guiText;
    }

    public static void TheTextSizesTheScreenRectangle()
    {
        SceneTestHooks.ClearScene();
        GUIText counter = NewGUIText("Frame 42");
        Rect rect = counter.GetScreenRect();
        Expect.Same(7 * 8.0f + 4.0f, rect.width, "seven letters and a space");
        Expect.Same(16.0f, rect.height, "one line");
        counter.text = null;
        Expect.Same(0.0f, counter.GetScreenRect().width, "a null text is the empty text");
    }

    public static void ThePixelOffsetMovesTheText()
    {
        SceneTestHooks.ClearScene();
        GUIText counter = NewGUIText("ab");
        Rect before = counter.GetScreenRect();
        counter.pixelOffset = new Vector2(10, -4);
        Rect after = counter.GetScreenRect();
        Expect.Same(before.x + 10, after.x, "x");
        Expect.Same(before.y - 4, after.y, "y");
    }

    public static void HitTestsAreHalfOpenAndIgnoreZ()
    {
        SceneTestHooks.ClearScene();
        GUIText counter = NewGUIText("ab");
        Rect rect = counter.GetScreenRect();
        Expect.True(counter.HitTest(new Vector3(rect.x, rect.y, 0)), "the near corner");
        Expect.True(counter.HitTest(new Vector3(rect.x, rect.y, 99)), "z is not used");
        Expect.False(counter.HitTest(new Vector3(rect.x + rect.width, rect.y, 0)), "the far x edge");
        Expect.False(counter.HitTest(new Vector3(rect.x, rect.y + rect.height, 0)), "the far y edge");
        counter.text = "";
        Expect.False(counter.HitTest(new Vector3(rect.x, rect.y, 0)), "an empty text is hit nowhere");
    }

    public static void DestroyedTextsRaise()
    {
        SceneTestHooks.ClearScene();
        GUIText counter = NewGUIText("ab");
        VeltoEngine.Object.DestroyImmediate(counter);
        Expect.Throws<NullReferenceException>(() => counter.HitTest(new Vector3(0, 0, 0)), "hit test");
        Expect.Throws<NullReferenceException>(() => { counter.text = "x"; }, "text");
        Expect.Throws<NullReferenceException>(() => { counter.pixelOffset = new Vector2(1, 1); }, "pixel offset");
    }
}
