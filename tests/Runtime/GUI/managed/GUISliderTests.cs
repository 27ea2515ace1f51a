using System;
using System.Collections.Generic;
using System.Reflection;
using VeltoEngine;

// Sliders and scrollbars: the thumb's place, jumps, drags that keep the grab
// offset, page-wise track presses and held buttons repeating on a fake clock.
public static class GUISliderTests
{
    // A 210-unit track at x 20 with no padding and a 10-unit thumb: 2 units
    // per value from 0 to 100.
    private static readonly Rect s_Track = new Rect(20f, 30f, 210f, 20f);
    private static readonly GUIStyle s_TrackStyle = new GUIStyle();
    private static readonly GUIStyle s_ThumbStyle = Thumb(10f);
    // A scrollbar with 15-unit buttons around a 200-unit track at x 15.
    private static readonly Rect s_Scrollbar = new Rect(0f, 0f, 230f, 12f);
    private static GUISkin s_Skin;
    private static bool s_Changed;

    private static GUIStyle Thumb(float length)
    {
        GUIStyle style = new GUIStyle();
        GUITestSupport.SetStyleField(style, "m_FixedWidth", length);
        GUITestSupport.SetStyleField(style, "m_FixedHeight", length);
        return style;
    }

    private static GUISkin Skin()
    {
        if (s_Skin == null)
        {
            s_Skin = GUITestSupport.NewSkin();
            GUITestSupport.SetStyleField(s_Skin.horizontalScrollbarLeftButtonStyle, "m_FixedWidth", 15f);
            GUITestSupport.SetStyleField(s_Skin.horizontalScrollbarRightButtonStyle, "m_FixedWidth", 15f);
        }
        return s_Skin;
    }

    private static float Slider(EventType type, float offset, float value, float start, float end,
                                GUIStyle track, GUIStyle thumb)
    {
        Event evt = GUITestSupport.PointerEvent(type, s_Track.x + offset, 40f);
        return GUITestPasses.Pass(evt, Skin(), () =>
        {
            float result = GUI.DrawHorizontalSlider(s_Track, value, start, end, track, thumb);
            s_Changed = GUI.GetChanged();
            return result;
        });
    }

    private static float Slider(EventType type, float offset, float value)
    {
        return Slider(type, offset, value, 0f, 100f, s_TrackStyle, s_ThumbStyle);
    }

    private static float Scrollbar(EventType type, float x, float value, float start, float end)
    {
        return GUITestPasses.Pass(GUITestSupport.PointerEvent(type, x, 6f), Skin(), () =>
        {
            float result = GUI.DrawHorizontalScrollbar(s_Scrollbar, value, 10f, start, end);
            s_Changed = GUI.GetChanged();
            return result;
        });
    }

    private static Rect ThumbRect(Rect track, float value, float start, float end, bool horizontal)
    {
        object handler = new SliderHandler(track, value, 0f, start, end, s_TrackStyle, s_ThumbStyle, horizontal, 1);
        MethodInfo thumb = typeof(SliderHandler).GetMethod("ThumbRect", BindingFlags.NonPublic | BindingFlags.Instance);
        return (Rect)thumb.Invoke(handler, null);
    }

    public static void TheThumbFollowsTheValue()
    {
        Rect vertical = new Rect(20f, 30f, 20f, 210f);
        var cases = new[] {
            new { what = "middle", value = 50f, start = 0f, end = 100f, horizontal = true, thumb = new Rect(120f, 30f, 10f, 20f) },
            new { what = "start", value = 0f, start = 0f, end = 100f, horizontal = true, thumb = new Rect(20f, 30f, 10f, 20f) },
            new { what = "end", value = 100f, start = 0f, end = 100f, horizontal = true, thumb = new Rect(220f, 30f, 10f, 20f) },
            new { what = "beyond the end", value = 150f, start = 0f, end = 100f, horizontal = true, thumb = new Rect(220f, 30f, 10f, 20f) },
            new { what = "reversed, at its start", value = 100f, start = 100f, end = 0f, horizontal = true, thumb = new Rect(20f, 30f, 10f, 20f) },
            new { what = "reversed, falling value moves right", value = 75f, start = 100f, end = 0f, horizontal = true, thumb = new Rect(70f, 30f, 10f, 20f) },
            new { what = "reversed, at its end", value = 0f, start = 100f, end = 0f, horizontal = true, thumb = new Rect(220f, 30f, 10f, 20f) },
            new { what = "vertical", value = 50f, start = 0f, end = 100f, horizontal = false, thumb = new Rect(20f, 130f, 20f, 10f) },
        };
        foreach (var c in cases)
            Expect.Same(c.thumb, ThumbRect(c.horizontal ? s_Track : vertical, c.value, c.start, c.end, c.horizontal), c.what);
    }

    public static void ATrackPressJumpsAndADragKeepsTheGrabOffset()
    {
        var cases = new[] {
            // Pointer offsets along the track; the thumb of value 50 covers 100..110.
            new { what = "press on the track jumps", press = 150f, value = 50f, pressed = 72.5f, changed = true, drag = 160f, dragged = 77.5f },
            new { what = "press on the thumb keeps the value", press = 104f, value = 50f, pressed = 50f, changed = false, drag = 124f, dragged = 60f },
            new { what = "the hit rect widens a thin thumb", press = 99.5f, value = 50f, pressed = 50f, changed = false, drag = 109.5f, dragged = 55f },
            new { what = "just outside the hit rect", press = 98f, value = 50f, pressed = 46.5f, changed = true, drag = 78f, dragged = 36.5f },
            new { what = "a drag clamps", press = 150f, value = 50f, pressed = 72.5f, changed = true, drag = 300f, dragged = 100f },
        };
        foreach (var c in cases)
        {
            GUIUtility.mouseCaptureControl = 0;
            Expect.Same(c.pressed, Slider(EventType.PointerDown, c.press, c.value), c.what + ": press");
            Expect.Equal(c.changed, s_Changed, c.what + ": changed on press");
            Expect.True(GUIUtility.mouseCaptureControl != 0, c.what + ": captured");
            Expect.Same(c.dragged, Slider(EventType.PointerDrag, c.drag, c.pressed), c.what + ": drag");
            Expect.True(s_Changed, c.what + ": changed on drag");
            Expect.Same(c.dragged, Slider(EventType.PointerUp, c.drag, c.dragged), c.what + ": release");
            Expect.Equal(0, GUIUtility.mouseCaptureControl, c.what + ": released");
            Expect.Same(c.dragged, Slider(EventType.PointerDrag, c.drag + 20f, c.dragged), c.what + ": no drag after");
        }
    }

    public static void AReversedSliderJumpsTheOtherWay()
    {
        GUIUtility.mouseCaptureControl = 0;
        float value = Slider(EventType.PointerDown, 150f, 100f, 100f, 0f, s_TrackStyle, s_ThumbStyle);
        Expect.Same(27.5f, value, "(150 - 5) / -2 + 100");
        Expect.Same(22.5f, Slider(EventType.PointerDrag, 160f, value, 100f, 0f, s_TrackStyle, s_ThumbStyle), "drag");
        Slider(EventType.PointerUp, 160f, value, 100f, 0f, s_TrackStyle, s_ThumbStyle);
    }

    public static void WithoutStylesOrRangeNothingIsHandled()
    {
        var cases = new[] {
            new { what = "no track style", track = (GUIStyle)null, thumb = s_ThumbStyle, start = 0f, end = 100f },
            new { what = "no thumb style", track = s_TrackStyle, thumb = (GUIStyle)null, start = 0f, end = 100f },
            new { what = "an empty range", track = s_TrackStyle, thumb = s_ThumbStyle, start = 40f, end = 40f },
        };
        foreach (var c in cases)
        {
            GUIUtility.mouseCaptureControl = 0;
            Expect.Same(40f, Slider(EventType.PointerDown, 150f, 40f, c.start, c.end, c.track, c.thumb), c.what);
            Expect.Equal(0, GUIUtility.mouseCaptureControl, c.what + ": no capture");
            Expect.Same(40f, Slider(EventType.Repaint, 150f, 40f, c.start, c.end, c.track, c.thumb), c.what + ": repaint");
        }
    }

    // Value 0..100 with a thumb of size 10: values stay in 0..90, and a press
    // beyond the thumb moves 9 at once, then 9 every 30 ms after 250 ms.
    public static void ATrackPressPagesAtOnceThenRepeats()
    {
        GUITestPasses.WithFakeClock(() =>
        {
            GUIUtility.mouseCaptureControl = 0;
            float x = 15f + 150f;
            float value = Scrollbar(EventType.PointerDown, x, 0f, 0f, 100f);
            Expect.Same(9f, value, "a page at once");
            Expect.True(s_Changed, "changed on press");
            var steps = new[] {
                new { after = 100.0, value = 9f },
                new { after = 150.0, value = 18f },
                new { after = 10.0, value = 18f },
                new { after = 20.0, value = 27f },
                new { after = 30.0, value = 36f },
            };
            double elapsed = 0.0;
            foreach (var step in steps)
            {
                GUITestPasses.Advance(step.after);
                elapsed += step.after;
                value = Scrollbar(EventType.Repaint, x, value, 0f, 100f);
                Expect.Same(step.value, value, "repaint at " + elapsed + " ms");
            }
            Expect.Same(36f, Scrollbar(EventType.PointerUp, x, value, 0f, 100f), "release");
            Expect.Equal(0, GUIUtility.mouseCaptureControl, "released");
            GUITestPasses.Advance(1000.0);
            Expect.Same(36f, Scrollbar(EventType.Repaint, x, value, 0f, 100f), "no paging after the release");
        });
    }

    // With the scrollbar at 60 the thumb covers 135..155 (2 units per value):
    // a track press pages towards the side of the pointer, and a press exactly
    // on the thumb's far edge (not on the thumb, not beyond its edge) pages back.
    public static void ATrackPressPagesTowardsThePointer()
    {
        var cases = new[] {
            new { what = "beyond the far edge", x = 156f, start = 0f, end = 100f, paged = 69f },
            new { what = "exactly on the far edge", x = 155f, start = 0f, end = 100f, paged = 51f },
            new { what = "before the thumb", x = 120f, start = 0f, end = 100f, paged = 51f },
            new { what = "on the thumb", x = 140f, start = 0f, end = 100f, paged = 60f },
            new { what = "reversed, beyond the far edge", x = 170f, start = 100f, end = 0f, paged = 51f },
        };
        foreach (var c in cases)
        {
            GUITestPasses.WithFakeClock(() =>
            {
                GUIUtility.mouseCaptureControl = 0;
                Expect.Same(c.paged, Scrollbar(EventType.PointerDown, c.x, 60f, c.start, c.end), c.what);
                Scrollbar(EventType.PointerUp, c.x, c.paged, c.start, c.end);
            });
        }
    }

    public static void PagingStopsWhenTheThumbReachesThePointer()
    {
        GUITestPasses.WithFakeClock(() =>
        {
            GUIUtility.mouseCaptureControl = 0;
            float x = 15f + 150f;
            float value = Scrollbar(EventType.PointerDown, x, 60f, 0f, 100f);
            Expect.Same(69f, value, "a page towards the pointer");
            GUITestPasses.Advance(300.0);
            Expect.Same(69f, Scrollbar(EventType.Repaint, x, value, 0f, 100f), "the thumb is under the pointer");
            Expect.Equal(0, GUIUtility.mouseCaptureControl, "paging ended");
            Expect.Same(60f, Scrollbar(EventType.PointerDown, 15f + 100f, 69f, 0f, 100f), "a press before the thumb pages back");
            Scrollbar(EventType.PointerUp, 15f + 100f, 60f, 0f, 100f);
        });
    }

    public static void AHeldButtonStepsAtOnceThenAfter250msThenEvery30ms()
    {
        var buttons = new[] {
            new { what = "left button", x = 5f, start = 0f, end = 200f, step = -10f },
            new { what = "right button", x = 225f, start = 0f, end = 200f, step = 10f },
            new { what = "left button, reversed", x = 5f, start = 200f, end = 0f, step = 10f },
        };
        foreach (var b in buttons)
        {
            GUITestPasses.WithFakeClock(() =>
            {
                GUIUtility.mouseCaptureControl = 0;
                float value = Scrollbar(EventType.PointerDown, b.x, 100f, b.start, b.end);
                Expect.Same(100f, value, b.what + ": the press itself does not step");
                var repaints = new[] {
                    new { after = 0.0, steps = 1 },
                    new { after = 100.0, steps = 1 },
                    new { after = 150.0, steps = 2 },
                    new { after = 20.0, steps = 2 },
                    new { after = 10.0, steps = 3 },
                    new { after = 30.0, steps = 4 },
                };
                foreach (var r in repaints)
                {
                    GUITestPasses.Advance(r.after);
                    value = Scrollbar(EventType.Repaint, b.x, value, b.start, b.end);
                    Expect.Same(100f + r.steps * b.step, value, b.what + ": repaint " + r.after + " ms later");
                }
                GUITestPasses.Advance(10.0);
                Expect.Same(value, Scrollbar(EventType.PointerUp, b.x, value, b.start, b.end),
                            b.what + ": a release inside before the next step");
                Expect.Equal(0, GUIUtility.mouseCaptureControl, b.what + ": released");
                Scrollbar(EventType.PointerDown, b.x, value, b.start, b.end);
                Expect.Same(value + b.step, Scrollbar(EventType.Repaint, b.x, value, b.start, b.end),
                            b.what + ": the next press steps at once");
                Scrollbar(EventType.PointerUp, 235f, value, b.start, b.end);
            });
        }
    }

    public static void AScrollbarClampsToItsRangeLessTheThumb()
    {
        var cases = new[] {
            new { what = "above", value = 95f, start = 0f, end = 100f, clamped = 90f },
            new { what = "below", value = -5f, start = 0f, end = 100f, clamped = 0f },
            new { what = "reversed, above", value = 95f, start = 100f, end = 0f, clamped = 90f },
            new { what = "reversed, below", value = -5f, start = 100f, end = 0f, clamped = 0f },
            new { what = "a thumb larger than the range", value = 5f, start = 0f, end = 8f, clamped = 0f },
        };
        foreach (var c in cases)
            Expect.Same(c.clamped, Scrollbar(EventType.PointerMove, 300f, c.value, c.start, c.end), c.what);
    }

    public static void AScrollbarStyleFindsItsPartsByName()
    {
        GUISkin skin = Skin();
        GUIStyle hud = new GUIStyle();
        hud.name = "hud";
        var cases = new[] {
            new { what = "the skin's scrollbar", style = skin.horizontalScrollbarStyle, warnings = 0 },
            new { what = "a style without parts", style = hud, warnings = 3 },
        };
        foreach (var c in cases)
        {
            List<string> warnings = new List<string>();
            Application.RegisterLogCallback((condition, stack, type) =>
            {
                if (type == LogType.Warning)
                    warnings.Add(condition);
            });
            try
            {
                GUITestPasses.Pass(new Event(), skin, () =>
                    GUI.DrawHorizontalScrollbar(s_Scrollbar, 0f, 10f, 0f, 100f, c.style));
            }
            finally
            {
                Application.RegisterLogCallback(null);
            }
            Expect.Equal(c.warnings, warnings.Count, c.what + ": " + string.Join("; ", warnings.ToArray()));
        }
    }
}
