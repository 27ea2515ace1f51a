using System;
using System.Runtime.CompilerServices;
using VeltoEngine;

// What the test binary reads back from a style's native record.
public static class GUIStyleTestHooks
{
    // "border", "margin", "padding" or "overflow" as left, right, top, bottom.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int[] NativeOffsets(GUIStyle style, string which);

    // Clipping, alignment, image position, word wrap (0 or 1), font size,
    // font style and the font's instance ID, in that order.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int[] NativeSettings(GUIStyle style);

    // The text colour of a state (0 normal ... 7 on focused).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Color NativeTextColor(GUIStyle style, int state);

    // Content offset x, y, clip offset x, y, fixed width, fixed height.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float[] NativeFloats(GUIStyle style);

    // A font whose letters advance 8 pixels and the space 4; lines 15.6 high.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern Font FixedWidthFont();
}

public static class GUIStyleTests
{
    private static void ExpectOffsets(GUIStyle style, string which, int l, int r, int t, int b)
    {
        int[] native = GUIStyleTestHooks.NativeOffsets(style, which);
        Expect.Equal(l, native[0], which + " left");
        Expect.Equal(r, native[1], which + " right");
        Expect.Equal(t, native[2], which + " top");
        Expect.Equal(b, native[3], which + " bottom");
    }

    private static void SetOffsets(EdgeOffsets offsets, int l, int r, int t, int b)
    {
        offsets.left = l;
        offsets.right = r;
        offsets.top = t;
        offsets.bottom = b;
    }

    public static void ANewStyleHasTheDefaultsOnBothSides()
    {
        GUIStyle style = new GUIStyle();
        Expect.Equal("", style.name, "name");
        StyleState[] states = { style.normal, style.hover, style.active, style.focused, style.onNormal,
                                style.onHover, style.onActive, style.onFocused };
        for (int i = 0; i < states.Length; ++i) {
            Expect.True(states[i].background == null, "no background " + i);
            Expect.Same(new Color(0, 0, 0, 1), states[i].textColor, "black text " + i);
            Expect.Same(new Color(0, 0, 0, 1), GUIStyleTestHooks.NativeTextColor(style, i), "native text " + i);
        }
        Expect.Equal(1, style.clipping, "clipping");
        Expect.True(style.stretchWidth, "stretch width");
        Expect.False(style.stretchHeight, "stretch height");
        int[] settings = GUIStyleTestHooks.NativeSettings(style);
        Expect.Equal(1, settings[0], "native clipping");
        Expect.Equal(0, settings[1], "upper-left alignment");
        Expect.Equal(0, settings[2], "image left");
        Expect.Equal(0, settings[3], "no word wrap");
        Expect.Equal(0, settings[4], "font size");
        Expect.Equal(0, settings[6], "no font");
        float[] floats = GUIStyleTestHooks.NativeFloats(style);
        Expect.Same(0f, floats[4], "no fixed width");
        Expect.Same(0f, floats[5], "no fixed height");
        foreach (string which in new string[] { "border", "margin", "padding", "overflow" })
            ExpectOffsets(style, which, 0, 0, 0, 0);
    }

    // The managed offsets come as border, padding, margin, overflow; each
    // reaches the native offsets of its own role.
    public static void OffsetsReachTheirNativeRoles()
    {
        GUIStyle style = new GUIStyle();
        SetOffsets(style.border, 9, 8, 7, 6);
        SetOffsets(style.padding, 1, 2, 3, 4);
        SetOffsets(style.margin, 5, 6, 7, 8);
        SetOffsets(style.overflow, -1, -2, -3, -4);
        ExpectOffsets(style, "border", 9, 8, 7, 6);
        ExpectOffsets(style, "padding", 1, 2, 3, 4);
        ExpectOffsets(style, "margin", 5, 6, 7, 8);
        ExpectOffsets(style, "overflow", -1, -2, -3, -4);
    }

    public static void SettersRefreshTheNativeRecord()
    {
        GUIStyle style = new GUIStyle();
        style.onFocused.textColor = new Color(0.25f, 0.5f, 0.75f, 1f);
        Expect.Same(new Color(0.25f, 0.5f, 0.75f, 1f), GUIStyleTestHooks.NativeTextColor(style, 7), "on focused");
        style.alignment = 4;
        style.wordWrap = true;
        Expect.Equal(0, GUIStyleTestHooks.NativeSettings(style)[1], "a plain field waits for a refresh");
        style.contentOffset = new Vector2(3, -2);
        int[] settings = GUIStyleTestHooks.NativeSettings(style);
        Expect.Equal(4, settings[1], "alignment after the refresh");
        Expect.Equal(1, settings[3], "word wrap after the refresh");
        style.clipOffset = new Vector2(1, 5);
        float[] floats = GUIStyleTestHooks.NativeFloats(style);
        Expect.Same(3f, floats[0], "content offset x");
        Expect.Same(-2f, floats[1], "content offset y");
        Expect.Same(5f, floats[3], "clip offset y");
    }

    // Offsets or states shared by two styles refresh the last claimer only.
    public static void PartsRefreshTheStyleThatClaimedThemLast()
    {
        GUIStyle first = new GUIStyle();
        GUIStyle second = new GUIStyle();
        GUITestSupport.SetStyleField(second, "m_Padding", first.padding);
        second.ClaimParts();
        first.padding.left = 12;
        ExpectOffsets(second, "padding", 12, 0, 0, 0);
        ExpectOffsets(first, "padding", 0, 0, 0, 0);
    }

    // Apply claims the parts again and refreshes, as after a read from data.
    public static void ApplyClaimsAndRefreshes()
    {
        GUIStyle style = new GUIStyle();
        EdgeOffsets replaced = new EdgeOffsets();
        replaced.left = 4;
        style.border = replaced;
        GUITestSupport.SetStyleField(style, "m_FixedHeight", 20f);
        style.Apply();
        ExpectOffsets(style, "border", 4, 0, 0, 0);
        Expect.Same(20f, GUIStyleTestHooks.NativeFloats(style)[5], "fixed height");
        replaced.right = 6;
        ExpectOffsets(style, "border", 4, 6, 0, 0);
    }

    public static void EmptyContentMeasuresTheLineHeightPlusPadding()
    {
        GUIStyle style = new GUIStyle();
        SetOffsets(style.padding, 2, 3, 4, 5);
        Vector2 size = style.CalcSize(GUIContent.none);
        Expect.Same(5f, size.x, "padding only across");
        Expect.Same(style.lineHeight + 9f, size.y, "a line plus the vertical padding");
        GUITestSupport.SetStyleField(style, "m_FixedHeight", 20f);
        style.Apply();
        size = style.CalcSize(GUIContent.none);
        Expect.Same(20f, size.y, "fixed height");
        Expect.Same(5f, size.x, "width still measured");
    }

    private static GUIStyle PaddedStyleWithFont()
    {
        GUIStyle style = new GUIStyle();
        style.font = GUIStyleTestHooks.FixedWidthFont();
        SetOffsets(style.padding, 1, 2, 3, 4);
        style.Apply();
        return style;
    }

    private static GUIContent TextAndImage(string text, Texture image)
    {
        GUIContent content = new GUIContent(text);
        content.image = image;
        return content;
    }

    private static void ExpectSize(GUIStyle style, int imagePosition, GUIContent content, float x, float y,
        string what)
    {
        style.imagePosition = imagePosition;
        style.Apply();
        Vector2 size = style.CalcSize(content);
        Expect.Same(x, size.x, what + ": width");
        Expect.Same(y, size.y, what + ": height");
    }

    public static void TextAndImagesMeasureByImagePosition()
    {
        // Padding 3 across and 7 down; letters 8 wide, lines 16 high.
        GUIStyle style = PaddedStyleWithFont();
        Texture2D image = new Texture2D(64, 32);
        ExpectSize(style, 0, new GUIContent("AB"), 19f, 23f, "two letters");
        ExpectSize(style, 0, TextAndImage("AB", image), 83f, 39f, "image left of the text");
        ExpectSize(style, 1, TextAndImage("AB", image), 67f, 55f, "image above the text");
        ExpectSize(style, 2, TextAndImage("AB", image), 67f, 39f, "image only");
        ExpectSize(style, 3, TextAndImage("AB\nC", image), 19f, 39f, "text only, two lines");
        VeltoEngine.Object.DestroyImmediate(image);
    }

    public static void CursorPositionsAndIndicesMeetAtEachCharacter()
    {
        GUIStyle style = PaddedStyleWithFont();
        Rect position = new Rect(10f, 20f, 100f, 50f);
        GUIContent content = new GUIContent("AB\nC");
        Vector2 start = style.GetCursorPixelPosition(position, content, 0);
        Expect.Same(11f, start.x, "start x: the position and the left padding");
        Expect.Same(23f, start.y, "start y: the position and the top padding");
        Vector2 afterB = style.GetCursorPixelPosition(position, content, 2);
        Expect.Same(27f, afterB.x, "two letters on");
        Vector2 lineTwo = style.GetCursorPixelPosition(position, content, 3);
        Expect.Same(11f, lineTwo.x, "second line start");
        Expect.Same(39f, lineTwo.y, "one line down");
        for (int index = 0; index <= 4; ++index) {
            Vector2 at = style.GetCursorPixelPosition(position, content, index);
            Expect.Same(index, style.GetCursorStringIndex(position, content, at + new Vector2(0f, 1f)),
                "index " + index + " found at its own position");
        }
        Expect.Same(2, style.GetCursorStringIndex(position, content, new Vector2(200f, 25f)), "right of line one");
        Expect.Same(4, style.GetCursorStringIndex(position, content, new Vector2(0f, 200f)), "below the text");
    }

    public static void TheEmptyStyleIsOneObject()
    {
        Expect.True(object.ReferenceEquals(GUIStyle.GetEmptyStyle(), GUIStyle.GetEmptyStyle()), "one object");
        Expect.False(object.ReferenceEquals(GUIStyle.GetEmptyStyle(), new GUIStyle()), "compared by identity");
        Expect.True(new GUIStyle().ToString().Contains("''"), "text form names the style");
    }
}
