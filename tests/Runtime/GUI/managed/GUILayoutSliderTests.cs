using System;
using VeltoEngine;

// Sliders, scrollbars and scroll areas placed by the automatic layout: each
// event after the layout event finds its control where the layout put it.
public static class GUILayoutSliderTests
{
    private static readonly GUIStyle s_Track = new GUIStyle();
    private static readonly GUIStyle s_Thumb = Thumb();
    private static GUISkin s_Skin;

    private static GUIStyle Thumb()
    {
        GUIStyle style = new GUIStyle();
        style.fixedWidth = 10f;
        style.fixedHeight = 10f;
        return style;
    }

    private static GUISkin Skin()
    {
        if (s_Skin == null)
            s_Skin = GUITestPasses.NewScrollSkin();
        return s_Skin;
    }

    // The layout event, then the event itself, each running the body.
    private static T LaidOut<T>(Event evt, Func<T> body)
    {
        GUITestPasses.Pass(GUITestSupport.PointerEvent(EventType.Layout, 0f, 0f), Skin(), true, body);
        return GUITestPasses.Pass(evt, Skin(), true, body);
    }

    // Two 210-unit sliders stacked from the top left: 2 units per value.
    public static void StackedSlidersTakeTheirPlaces()
    {
        var cases = new[] {
            new { what = "the first slider", at = new Vector2(150f, 5f), first = 72.5f, second = 50f },
            new { what = "the second slider", at = new Vector2(150f, 15f), first = 50f, second = 72.5f },
            new { what = "below both", at = new Vector2(150f, 25f), first = 50f, second = 50f },
        };
        foreach (var c in cases)
        {
            GUIUtility.mouseCaptureControl = 0;
            float second = 0f;
            float first = LaidOut(GUITestSupport.PointerEvent(EventType.PointerDown, c.at.x, c.at.y), () =>
            {
                float a = GUILayout.HorizontalSlider(50f, 0f, 100f, s_Track, s_Thumb, AutoLayout.FixedWidth(210f));
                second = GUILayout.HorizontalSlider(50f, 0f, 100f, s_Track, s_Thumb, AutoLayout.FixedWidth(210f));
                return a;
            });
            Expect.Same(c.first, first, c.what + ": first");
            Expect.Same(c.second, second, c.what + ": second");
            GUITestPasses.Pass(GUITestSupport.PointerEvent(EventType.PointerUp, c.at.x, c.at.y), Skin(), () => 0);
            GUIUtility.mouseCaptureControl = 0;
        }
    }

    // A 300-unit slider in a 100 by 80 scroll view: the content is wider, so
    // the horizontal bar shows and scrolls up to 200; the slider (2.9 units
    // per value) is found under the pointer at whatever scroll position.
    public static void AScrollViewLaysOutItsContentInside()
    {
        var cases = new[] {
            new { what = "far out of range", scroll = new Vector2(1000f, 0f), x = 50f, returned = new Vector2(200f, 0f), value = 50f },
            new { what = "not scrolled", scroll = new Vector2(0f, 0f), x = 34f, returned = new Vector2(0f, 0f), value = 10f },
            new { what = "scrolled by 100", scroll = new Vector2(100f, 0f), x = 50f, returned = new Vector2(100f, 0f), value = 50f },
        };
        foreach (var c in cases)
        {
            GUIUtility.mouseCaptureControl = 0;
            float value = 0f;
            Vector2 returned = LaidOut(GUITestSupport.PointerEvent(EventType.PointerDown, c.x, 5f), () =>
            {
                Vector2 scroll = GUILayout.BeginScrollView(c.scroll, false, false, Skin().horizontalScrollbar,
                    Skin().verticalScrollbar, GUIStyle.GetEmptyStyle(), AutoLayout.FixedWidth(100f),
                    AutoLayout.FixedHeight(80f));
                value = GUILayout.HorizontalSlider(0f, 0f, 100f, s_Track, s_Thumb, AutoLayout.FixedWidth(300f));
                GUILayout.EndScrollView();
                return scroll;
            });
            Expect.Same(c.returned, returned, c.what + ": scroll position");
            if (c.returned == c.scroll)
                Expect.Same(c.value, value, c.what + ": the slider under the pointer");
            GUITestPasses.Pass(GUITestSupport.PointerEvent(EventType.PointerUp, c.x, 5f), Skin(), () => 0);
            GUIUtility.mouseCaptureControl = 0;
        }
    }

    public static void MoreControlsThanTheLayoutEventHadIsAnError()
    {
        GUITestPasses.Pass(GUITestSupport.PointerEvent(EventType.Layout, 0f, 0f), Skin(), true, () =>
            GUILayout.HorizontalSlider(0f, 0f, 1f, s_Track, s_Thumb));
        GUITestPasses.Pass(GUITestSupport.PointerEvent(EventType.PointerMove, 0f, 0f), Skin(), true, () =>
        {
            GUILayout.HorizontalSlider(0f, 0f, 1f, s_Track, s_Thumb);
            Expect.Throws<ArgumentException>(() => GUILayout.HorizontalSlider(0f, 0f, 1f, s_Track, s_Thumb),
                                             "a control the layout event did not see");
            return 0;
        });
    }
}
