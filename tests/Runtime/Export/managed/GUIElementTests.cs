using System;
using VeltoEngine;

public static class GUIElementTests
{
    private static GUITexture NewGUITexture()
    {
        GameObject gameObject = new GameObject("Badge");
        gameObject.transform.position = new Vector3(0.5f, 0.5f, 0);
        gameObject.transform.localScale = new Vector3(0, 0, 1);
        return (GUITexture)gameObject.AddComponent(typeof(GUITexture));
    }

    public static void ColourAndInsetComeBackUnchanged()
    {
        SceneTestHooks.ClearScene();
        GUITexture texture = NewGUITexture();
        texture.color = new Color(2.0f, -1.0f, 0.25f, 0.5f);
        Color color = texture.color;
        Expect.Same(2.0f, color.r, "red, not clamped");
        Expect.Same(-1.0f, color.g, "green, not clamped");
        Expect.Same(0.5f, color.a, "alpha");
        texture.pixelInset = new Rect(-50, -50, 100, 100);
        Rect inset = texture.pixelInset;
        Expect.Same(-50.0f, inset.x, "inset x");
        Expect.Same(100.0f, inset.height, "inset height");
        Expect.True(texture.texture == null, "no texture");
        texture.texture = null;
        Expect.True(texture.texture == null, "still no texture");
    }

    public static void HitTestsAreHalfOpenAndIgnoreZ()
    {
        SceneTestHooks.ClearScene();
        GUITexture texture = NewGUITexture();
        texture.pixelInset = new Rect(-50, -50, 100, 100);
        Rect rect = texture.GetScreenRect();
        Rect withNull = texture.GetScreenRect(null);
        Expect.Same(rect.x, withNull.x, "null camera means the window");
        Expect.Same(100.0f, rect.width, "width");
        Expect.True(texture.HitTest(new Vector3(rect.x, rect.y, 0)), "the near corner");
        Expect.True(texture.HitTest(new Vector3(rect.x, rect.y, 99)), "z is not used");
        Expect.False(texture.HitTest(new Vector3(rect.x + 100, rect.y, 0)), "the far x edge");
        Expect.False(texture.HitTest(new Vector3(rect.x, rect.y + 100, 0)), "the far y edge");
    }

    public static void DestroyedElementsRaise()
    {
        SceneTestHooks.ClearScene();
        GUITexture texture = NewGUITexture();
        VeltoEngine.Object.DestroyImmediate(texture);
        Expect.Throws<NullReferenceException>(() => texture.HitTest(new Vector3(0, 0, 0)), "hit test");
        Expect.Throws<NullReferenceException>(() => { Color c = texture.color; }, "colour");
    }
}
