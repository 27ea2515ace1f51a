using System;
using System.Reflection;
using VeltoEngine;

// Automatic layout: options, measuring and placing groups, window trees,
// the spacer style and scroll groups.
public static class AutoLayoutTests
{
    private static float Protected(AutoLayoutGroup group, string field)
    {
        Type type = typeof(AutoLayoutGroup);
        return Convert.ToSingle(type.GetField(field, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(group));
    }

    // A style that does not stretch, with margins left, right, top, bottom.
    private static GUIStyle Margins(int left, int right, int top, int bottom)
    {
        GUIStyle style = new GUIStyle();
        style.stretchWidth = false;
        style.margin.left = left;
        style.margin.right = right;
        style.margin.top = top;
        style.margin.bottom = bottom;
        return style;
    }

    private static AutoLayoutEntry Entry(float minWidth, float maxWidth, GUIStyle style)
    {
        return new AutoLayoutEntry(minWidth, maxWidth, 0f, 0f, style);
    }

    private static string Raised(Action action)
    {
        try
        {
            action();
            return "nothing";
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
    }

    public static void OptionsApplyInOrder()
    {
        var cases = new[] {
            new { what = "fixed 100 then min 150", options = new[] { AutoLayout.FixedWidth(100f),
                new AutoLayoutOption(AutoLayoutOptionKind.MinWidth, 150f) }, max = 0f, min = 150f, top = 150f, stretch = 0 },
            new { what = "min 80 then max 50", options = new[] { new AutoLayoutOption(AutoLayoutOptionKind.MinWidth, 80f),
                new AutoLayoutOption(AutoLayoutOptionKind.MaxWidth, 50f) }, max = 0f, min = 50f, top = 50f, stretch = 0 },
            new { what = "min 80 alone", options = new[] { new AutoLayoutOption(AutoLayoutOptionKind.MinWidth, 80f) },
                max = 0f, min = 80f, top = 80f, stretch = 1 },
            new { what = "max 50 alone", options = new[] { new AutoLayoutOption(AutoLayoutOptionKind.MaxWidth, 50f) },
                max = 0f, min = 0f, top = 50f, stretch = 0 },
            new { what = "no width options", options = new[] { new AutoLayoutOption(AutoLayoutOptionKind.StretchHeight, 3) },
                max = 0f, min = 0f, top = 0f, stretch = 1 },
            new { what = "ignored kinds", options = new[] { new AutoLayoutOption((AutoLayoutOptionKind)9, "any") },
                max = 0f, min = 0f, top = 0f, stretch = 1 },
        };
        foreach (var c in cases)
        {
            AutoLayoutEntry entry = new AutoLayoutEntry(0f, c.max, 0f, 0f, null);
            entry.ApplyLayoutOptions(c.options);
            Expect.Equal(c.min, entry.minWidth, c.what + ": min");
            Expect.Equal(c.top, entry.maxWidth, c.what + ": max");
            Expect.Equal(c.stretch, entry.stretchWidth, c.what + ": stretch");
        }
        AutoLayoutEntry plain = new AutoLayoutEntry(0f, 0f, 0f, 0f, null);
        plain.ApplyLayoutOptions(null);
        Expect.Equal(0f, plain.maxWidth, "no options: nothing");

        AutoLayoutEntry bad = new AutoLayoutEntry(0f, 0f, 0f, 0f, null);
        Expect.Equal("InvalidCastException", Raised(() => bad.ApplyLayoutOptions(new[] {
            AutoLayout.FixedHeight(30f), new AutoLayoutOption(AutoLayoutOptionKind.FixedWidth, 5) })), "an int width");
        Expect.Equal(30f, bad.minHeight, "the options before stay applied");
        Expect.Equal("NullReferenceException", Raised(() => new AutoLayoutGroup().ApplyLayoutOptions(null)),
            "a group needs an array");
    }

    public static void GroupOptionsSetTheCrosswiseFlagsAndSpacing()
    {
        AutoLayoutGroup group = new AutoLayoutGroup();
        group.ApplyLayoutOptions(new[] { AutoLayout.FixedWidth(40f),
            new AutoLayoutOption(AutoLayoutOptionKind.Spacing, 6) });
        Expect.Equal(6f, group.spacing, "spacing");
        BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Instance;
        Expect.True((bool)typeof(AutoLayoutGroup).GetField("widthOptionGiven", flags).GetValue(group), "width flag");
        Expect.True(!(bool)typeof(AutoLayoutGroup).GetField("heightOptionGiven", flags).GetValue(group), "no height flag");
    }

    public static void AnEmptyGroupMeasuresToItsPadding()
    {
        GUIStyle style = new GUIStyle();
        style.padding.left = 3;
        style.padding.right = 4;
        style.padding.top = 5;
        style.padding.bottom = 6;
        GUITestSupport.SetStyleField(style, "m_FixedWidth", 100f);
        AutoLayoutGroup group = new AutoLayoutGroup();
        group.style = style;
        int stretch = group.stretchWidth;
        group.MeasureWidth();
        group.MeasureHeight();
        Expect.Equal(7f, group.minWidth, "min width");
        Expect.Equal(7f, group.maxWidth, "max width, fixed size or not");
        Expect.Equal(11f, group.minHeight, "min height");
        Expect.Equal(11f, group.maxHeight, "max height");
        Expect.Equal(stretch, group.stretchWidth, "stretch kept");
    }

    public static void HorizontalGroupsAddGapsAndSpacing()
    {
        AutoLayoutGroup group = new AutoLayoutGroup();
        group.vertical = false;
        group.spacing = 4f;
        group.children.Add(Entry(10f, 10f, Margins(0, 2, 0, 0)));
        group.children.Add(Entry(10f, 10f, Margins(6, 3, 0, 0)));
        group.children.Add(Entry(10f, 10f, Margins(3, 0, 0, 0)));
        group.MeasureWidth();
        Expect.Equal(47f, Protected(group, "childMinWidth"), "30 + 2 x 4 + 6 + 3");
        Expect.Equal(47f, group.minWidth, "no padding with the empty style");

        // The same along the height of a vertical group.
        AutoLayoutGroup column = new AutoLayoutGroup();
        column.spacing = 4f;
        column.children.Add(new AutoLayoutEntry(0f, 0f, 10f, 10f, Margins(0, 0, 1, 2)));
        column.children.Add(new AutoLayoutEntry(0f, 0f, 10f, 10f, Margins(0, 0, 6, 3)));
        column.MeasureHeight();
        Expect.Equal(30f, Protected(column, "childMinHeight"), "20 + 4 + 6");
        Expect.Equal(1, column.margin.top, "the first child's top margin passed up");
        Expect.Equal(3, column.margin.bottom, "the last child's bottom margin passed up");
    }

    public static void MarginsAcrossTheStackingDirection()
    {
        AutoLayoutGroup vertical = new AutoLayoutGroup();
        vertical.children.Add(Entry(20f, 20f, Margins(5, 5, 0, 0)));
        vertical.children.Add(Entry(20f, 20f, Margins(0, 0, 0, 0)));
        vertical.MeasureWidth();
        Expect.Equal(30f, Protected(vertical, "childMinWidth"), "max(30, 20) - (0 + 0)");
        Expect.Equal(0, vertical.margin.left, "outer margins passed up");

        AutoLayoutGroup horizontal = new AutoLayoutGroup();
        horizontal.vertical = false;
        horizontal.children.Add(new AutoLayoutEntry(0f, 0f, 20f, 20f, Margins(0, 0, 5, 5)));
        horizontal.children.Add(new AutoLayoutEntry(0f, 0f, 20f, 20f, Margins(0, 0, 0, 0)));
        horizontal.MeasureHeight();
        Expect.Equal(20f, Protected(horizontal, "childMinHeight"), "margins not counted");

        AutoLayoutGroup passing = new AutoLayoutGroup();
        passing.children.Add(Entry(20f, 20f, Margins(7, 8, 0, 0)));
        passing.MeasureWidth();
        Expect.Equal(7, passing.margin.left, "empty style: the child's left margin");
        Expect.Equal(8, passing.margin.right, "and right margin");
        Expect.Equal(20f, passing.minWidth, "no pads");

        AutoLayoutGroup styled = new AutoLayoutGroup();
        styled.style = Margins(1, 1, 0, 0);
        styled.children.Add(Entry(20f, 20f, Margins(7, 8, 0, 0)));
        styled.MeasureWidth();
        Expect.Equal(1, styled.margin.left, "a styled group keeps its style's margin");
        Expect.Equal(35f, styled.minWidth, "pads of the child's margins");
    }

    public static void HorizontalPlacementSharesRangeThenStretch()
    {
        foreach (int weight in new[] { 0, 1 })
        {
            AutoLayoutGroup group = new AutoLayoutGroup();
            group.vertical = false;
            AutoLayoutEntry a = Entry(50f, 100f, Margins(0, 0, 0, 0));
            AutoLayoutEntry b = Entry(50f, 100f, Margins(0, 0, 0, 0));
            a.stretchWidth = b.stretchWidth = weight;
            group.children.Add(a);
            group.children.Add(b);
            group.MeasureWidth();
            if (weight == 0)
            {
                group.PlaceHorizontal(0f, 150f);
                Expect.Equal(75f, a.rect.width, "min plus half the range");
                Expect.Equal(75f, b.rect.x, "placed after the first");
            }
            else
            {
                group.PlaceHorizontal(0f, 300f);
                Expect.Equal(150f, a.rect.width, "max plus 50 per weight");
                Expect.Equal(150f, b.rect.x, "placed after the first");
            }
        }
    }

    public static void PositionsRoundHalfToEven()
    {
        foreach (var c in new[] { new { x = 10.5f, placed = 10f }, new { x = 11.5f, placed = 12f } })
        {
            AutoLayoutGroup group = new AutoLayoutGroup();
            group.vertical = false;
            AutoLayoutEntry entry = Entry(10f, 10f, Margins(0, 0, 0, 0));
            group.children.Add(entry);
            group.MeasureWidth();
            group.PlaceHorizontal(c.x, 10f);
            Expect.Equal(c.placed, entry.rect.x, "x " + c.x);
        }
    }

    public static void WindowTreesTakeTheSizeOfTheirOptions()
    {
        Event previous = Event.currentEvent;
        Event layout = new Event();
        layout.storedType = EventType.Layout;
        Event.currentEvent = layout;
        try
        {
            AutoLayoutUtility.BeginWindow(7001, GUIStyle.GetEmptyStyle(), null);
            AutoLayoutUtility.current.topLevel.children.Add(Entry(40f, 40f, null));
            AutoLayoutUtility.LayoutCurrent();
            Rect bare = AutoLayoutUtility.current.topLevel.rect;
            Expect.Equal(0f, bare.width, "no options: width 0");
            Expect.Equal(0f, bare.height, "and height 0");

            AutoLayoutUtility.BeginWindow(7002, GUIStyle.GetEmptyStyle(),
                new[] { AutoLayout.FixedWidth(120f), AutoLayout.FixedHeight(60f) });
            AutoLayoutUtility.current.topLevel.children.Add(Entry(40f, 40f, null));
            AutoLayoutUtility.LayoutCurrent();
            Rect sized = AutoLayoutUtility.current.topLevel.rect;
            Expect.Equal(120f, sized.width, "fixed width");
            Expect.Equal(60f, sized.height, "fixed height");
            Expect.Equal(7002, AutoLayoutUtility.current.topLevel.windowID, "the window's ID");

            AutoLayoutCache first = AutoLayoutUtility.SelectCache(7001, true);
            Expect.True(AutoLayoutUtility.SelectCache(7001, true) == first, "a cache per ID");
            Expect.True(AutoLayoutUtility.SelectCache(7001, false) != first, "windows and behaviours apart");
        }
        finally
        {
            Event.currentEvent = previous;
        }
    }

    public static void TheSpacerStyleNeverStretchesInWidth()
    {
        GUIStyle spacer = AutoLayoutUtility.GetSpacerStyle();
        spacer.stretchWidth = true;
        Expect.True(AutoLayoutUtility.GetSpacerStyle() == spacer, "one spacer style");
        Expect.True(!spacer.stretchWidth, "cleared on every fetch");
    }

    public static void ScrollGroupsKeepTheContentsLimitsApart()
    {
        foreach (var c in new[] { new { content = 200f, min = 32f }, new { content = 20f, min = 20f } })
        {
            AutoLayoutScrollGroup scroll = new AutoLayoutScrollGroup();
            scroll.children.Add(Entry(c.content, c.content, Margins(0, 0, 0, 0)));
            scroll.MeasureWidth();
            Expect.Equal(c.content, scroll.calcMinWidth, "content " + c.content + ": calculated");
            Expect.Equal(c.min, scroll.minWidth, "content " + c.content + ": own min width");
        }
    }

    public static void MeasuringTwiceAddsStretchWeightsTwice()
    {
        AutoLayoutGroup group = new AutoLayoutGroup();
        group.style = Margins(0, 0, 0, 0);
        AutoLayoutEntry entry = Entry(10f, 10f, Margins(0, 0, 0, 0));
        entry.stretchWidth = 2;
        group.children.Add(entry);
        group.MeasureWidth();
        Expect.Equal(2, group.stretchWidth, "once");
        group.maxWidth = 0f;
        group.MeasureWidth();
        Expect.Equal(4, group.stretchWidth, "twice");
    }
}
