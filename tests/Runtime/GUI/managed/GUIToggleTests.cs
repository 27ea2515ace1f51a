using System;
using System.Reflection;
using VeltoEngine;

// Toggles, toolbars and selection grids: flipping and the changed flag, the
// cells' rectangles and the cell a release selects, the toolbar's end styles,
// and the automatically laid out forms.
public static class GUIToggleTests
{
    private static object CallUtility(string method, params object[] arguments)
    {
        return GUITestSupport.CallPrivate(typeof(GUIUtility), method, arguments);
    }

    private static object CallGUI(string method, params object[] arguments)
    {
        return GUITestSupport.CallPrivate(typeof(GUI), method, arguments);
    }

    private static GUISkin Skin()
    {
        return GUITestSupport.Skin();
    }

    private static Event PointerEvent(EventType type, float x, float y)
    {
        return GUITestSupport.PointerEvent(type, x, y);
    }

    // One pass over the in-game windows' list (with layout when asked); the
    // body runs inside it with the test skin.
    private static T Pass<T>(Event evt, bool useLayout, Func<T> body)
    {
        IDList list = GUIUtility.GetInGameWindowsIDList();
        CallUtility("BeginGUI", evt, 0, 0, useLayout, list);
        try
        {
            GUI.SetCurrentSkin(Skin());
            return body();
        }
        finally
        {
            CallUtility("EndGUI", useLayout, false, list);
        }
    }

    private static GUIStyle Margins(int margin)
    {
        GUIStyle style = new GUIStyle();
        style.margin.left = margin;
        style.margin.right = margin;
        style.margin.top = margin;
        style.margin.bottom = margin;
        return style;
    }

    public static void AToggleFlipsOnlyForAPressAndAReleaseInside()
    {
        Rect position = new Rect(20f, 20f, 100f, 30f);
        var cases = new[] {
            new { what = "released inside", up = new Vector2(60f, 30f), value = false, changed = true },
            new { what = "released outside", up = new Vector2(300f, 30f), value = true, changed = false },
        };
        foreach (var c in cases)
        {
            GUIUtility.mouseCaptureControl = 0;
            bool afterPress = Pass(PointerEvent(EventType.PointerDown, 50f, 30f), false,
                                   () => GUI.DrawToggle(position, true, "sound"));
            Expect.True(afterPress, c.what + ": a press keeps the value");
            Expect.True(GUIUtility.mouseCaptureControl != 0, c.what + ": the press captures the mouse");
            bool changed = false;
            bool value = Pass(PointerEvent(EventType.PointerUp, c.up.x, c.up.y), false, () =>
            {
                bool result = GUI.DrawToggle(position, true, "sound");
                changed = GUI.GetChanged();
                return result;
            });
            Expect.Equal(c.value, value, c.what + ": value");
            Expect.Equal(c.changed, changed, c.what + ": changed flag");
            Expect.Equal(0, GUIUtility.mouseCaptureControl, c.what + ": capture released");
        }
    }

    // Three cells 300 wide with margins of 4: 8 between the cells, each
    // 292 / 3 wide, every left and right edge rounded.
    public static void TheToolbarCellsAreSpacedByTheirMarginsAndRounded()
    {
        GUIStyle style = Margins(4);
        int spacing = (int)CallGUI("TotalButtonSpacing", 3, style, style, style, style);
        Expect.Equal(8, spacing, "spacing");
        float cell = (300f - 8f) / 3f;
        Rect[] rects = (Rect[])CallGUI("CalcButtonGridRects", new Rect(0f, 0f, 300f, 20f), 3, 3, cell, 20f, style,
                                       style, style, style);
        float[] lefts = { 0f, cell + 4f, 2f * cell + 8f };
        for (int i = 0; i < 3; ++i)
        {
            float left = Mathf.Round(lefts[i]);
            Expect.Equal(new Rect(left, 0f, Mathf.Round(lefts[i] + cell) - left, 20f), rects[i], "cell " + i);
        }
    }

    public static void CellEdgesRoundHalvesToEvenOnXOnly()
    {
        GUIStyle style = Margins(0);
        var cases = new[] {
            new { x = 10.5f, y = 3.5f, left = 10f, width = 10f },
            new { x = 11.5f, y = 3.5f, left = 12f, width = 10f },
            new { x = 10.25f, y = 0.25f, left = 10f, width = 10f },
        };
        foreach (var c in cases)
        {
            Rect[] rects = (Rect[])CallGUI("CalcButtonGridRects", new Rect(c.x, c.y, 10f, 7.5f), 1, 1, 10f, 7.5f,
                                           style, style, style, style);
            Expect.Equal(new Rect(c.left, c.y, c.width, 7.5f), rects[0], "x " + c.x);
        }
        Rect[] halves = (Rect[])CallGUI("CalcButtonGridRects", new Rect(0f, 0f, 21f, 5f), 2, 2, 10.5f, 5f, style,
                                        style, style, style);
        Expect.Equal(new Rect(0f, 0f, 10f, 5f), halves[0], "first cell: 10.5 rounds to 10");
        Expect.Equal(new Rect(10f, 0f, 11f, 5f), halves[1], "second cell: 21 - 10");
    }

    public static void FiveCellsInTwoColumnsMakeThreeRows()
    {
        GUIStyle style = Margins(0);
        Rect[] rects = (Rect[])CallGUI("CalcButtonGridRects", new Rect(0f, 0f, 100f, 90f), 5, 2, 50f, 30f, style,
                                       style, style, style);
        Expect.Equal(5, rects.Length, "cells");
        Expect.Equal(new Rect(0f, 60f, 50f, 30f), rects[4], "the last cell alone in the first column");
        Expect.Equal(new Rect(50f, 30f, 50f, 30f), rects[3], "the fourth cell");
    }

    public static void ThePointerFindsItsCellOrTheNearestOne()
    {
        Rect[] rects = { new Rect(0f, 0f, 10f, 10f), new Rect(20f, 0f, 10f, 10f) };
        var cases = new[] {
            new { point = new Vector2(25f, 5f), nearest = false, index = 1 },
            new { point = new Vector2(15f, 5f), nearest = false, index = -1 },
            new { point = new Vector2(16f, 5f), nearest = true, index = 1 },
            new { point = new Vector2(15f, 5f), nearest = true, index = 0 },
            new { point = new Vector2(-500f, 50f), nearest = true, index = 0 },
            new { point = new Vector2(9000f, 0f), nearest = true, index = -1 },
        };
        foreach (var c in cases)
            Expect.Equal(c.index, (int)CallGUI("FindButtonGridIndex", rects, c.point, c.nearest),
                         c.point + (c.nearest ? " nearest" : ""));
    }

    private static int ToolbarRelease(Vector2 down, Vector2 up, int selected, out bool changed)
    {
        Rect position = new Rect(0f, 100f, 300f, 40f);
        string[] texts = { "one", "two", "three" };
        GUIUtility.mouseCaptureControl = 0;
        Pass(PointerEvent(EventType.PointerDown, down.x, down.y), false,
             () => GUI.DrawToolbar(position, selected, texts));
        bool flag = false;
        int result = Pass(PointerEvent(EventType.PointerUp, up.x, up.y), false, () =>
        {
            int r = GUI.DrawToolbar(position, selected, texts);
            flag = GUI.GetChanged();
            return r;
        });
        changed = flag;
        return result;
    }

    public static void AReleaseSelectsTheCellUnderItOrTheNearest()
    {
        var cases = new[] {
            new { what = "press and release on the third", down = new Vector2(250f, 120f), up = new Vector2(260f, 110f), index = 2 },
            new { what = "released below the second", down = new Vector2(20f, 120f), up = new Vector2(150f, 400f), index = 1 },
            new { what = "released left of the row", down = new Vector2(150f, 120f), up = new Vector2(-40f, 120f), index = 0 },
            new { what = "on the selected cell", down = new Vector2(10f, 120f), up = new Vector2(10f, 120f), index = 0 },
        };
        foreach (var c in cases)
        {
            bool changed;
            Expect.Equal(c.index, ToolbarRelease(c.down, c.up, 0, out changed), c.what);
            Expect.True(changed, c.what + ": changed flag");
            Expect.Equal(0, GUIUtility.mouseCaptureControl, c.what + ": capture released");
        }
        bool outsideChanged;
        Expect.Equal(1, ToolbarRelease(new Vector2(150f, 10f), new Vector2(150f, 120f), 1, out outsideChanged),
                     "a press outside the toolbar selects nothing");
        Expect.False(outsideChanged, "no change without a press on the toolbar");
    }

    public static void AToolbarTakesTheSkinsEndStylesWhenItHasThem()
    {
        GUIStyle named = new GUIStyle();
        named.name = "tab";
        GUIStyle[] found = Pass(new Event(), false, () =>
        {
            object[] arguments = { named, null, null, null, "left", "mid", "right" };
            CallGUI("FindButtonGridStyles", arguments);
            return new[] { (GUIStyle)arguments[1], (GUIStyle)arguments[2], (GUIStyle)arguments[3] };
        });
        Expect.True(found[0] == named && found[1] == named && found[2] == named,
                    "no suffixed styles: every cell takes the style");

        GUIStyle left = new GUIStyle();
        left.name = "tableft";
        GUIStyle mid = new GUIStyle();
        mid.name = "tabmid";
        GUISkin tabs = GUITestSupport.NewSkin(left, mid);
        found = Pass(new Event(), false, () =>
        {
            GUI.SetCurrentSkin(tabs);
            object[] arguments = { named, null, null, null, "left", "mid", "right" };
            CallGUI("FindButtonGridStyles", arguments);
            return new[] { (GUIStyle)arguments[1], (GUIStyle)arguments[2], (GUIStyle)arguments[3] };
        });
        Expect.True(found[0] == left, "first: the left style");
        Expect.True(found[1] == mid, "middle: the mid style");
        Expect.True(found[2] == mid, "no right style: the middle one");
    }

    // A repaint draws the cells inside a clip of the grid, which it pops
    // again: the pointer reads in the pass's coordinates afterwards.
    public static void ARepaintedGridLeavesTheClipStackAsItFoundIt()
    {
        GUIUtility.mouseCaptureControl = 0;
        Vector2 after = Pass(PointerEvent(EventType.Repaint, 150f, 120f), false, () =>
        {
            GUI.DrawToolbar(new Rect(100f, 100f, 300f, 40f), 1, new[] { "one", "two", "three" });
            GUI.DrawSelectionGrid(new Rect(0f, 0f, 100f, 90f), 4, new[] { "a", "b", "c", "d", "e" }, 2);
            return Event.currentEvent.mousePosition;
        });
        Expect.Equal(new Vector2(150f, 120f), after, "the pointer after the grids");
    }

    public static void AGridWithoutContentsTakesNoControlID()
    {
        GUIUtility.mouseCaptureControl = 0;
        int selected = Pass(PointerEvent(EventType.PointerDown, 10f, 10f), false,
                            () => GUI.DrawSelectionGrid(new Rect(0f, 0f, 100f, 100f), 3, new string[0], 2));
        Expect.Equal(3, selected, "the selection comes back");
        Expect.Equal(0, GUIUtility.mouseCaptureControl, "nothing captured");
    }
}
