using System;
using VeltoEngine;

// Clip groups and scroll areas: when the bars show and the clip they leave,
// the pushed scroll offset, the wheel, revealing a rectangle, and the stack of
// open areas through exceptions.
public static class GUIScrollAreaTests
{
    // The skin's bars each take 13 (GUITestPasses.NewScrollSkin).
    private static readonly Rect s_Area = new Rect(10f, 20f, 100f, 80f);
    private static GUISkin s_Skin;
    private static Vector2 s_Origin;

    private static GUISkin Skin()
    {
        if (s_Skin == null)
            s_Skin = GUITestPasses.NewScrollSkin();
        return s_Skin;
    }

    // One scroll area in a pass; s_Origin is where its content's origin lands.
    private static Vector2 Area(Event evt, Vector2 scroll, Rect view, bool alwaysH, bool alwaysV)
    {
        return GUITestPasses.Pass(evt, Skin(), () =>
        {
            Vector2 result = GUI.BeginScrollArea(s_Area, scroll, view, alwaysH, alwaysV);
            s_Origin = GUIClip.Unclip(Vector2.zero);
            GUI.EndScrollArea();
            return result;
        });
    }

    private static Vector2 Area(Event evt, Vector2 scroll, Rect view)
    {
        return Area(evt, scroll, view, false, false);
    }

    private static Event Move()
    {
        return GUITestSupport.PointerEvent(EventType.PointerMove, 0f, 0f);
    }

    private static int OpenAreas()
    {
        return (int)GUITestPasses.GetInternal(typeof(GUI), "openScrollAreaCount");
    }

    private static object TopState()
    {
        return GUITestSupport.CallPrivate(typeof(GUI), "GetTopScrollAreaState");
    }

    // A scroll position far out of range comes back clamped by each bar to
    // the view's size less the clip's, so it tells the clip left by the bars;
    // an axis without a bar comes back 0.
    public static void BarsShowWhenTheViewIsStrictlyLarger()
    {
        Vector2 far = new Vector2(1000f, 1000f);
        var cases = new[] {
            new { what = "a smaller view", view = new Rect(0f, 0f, 90f, 70f), always = false, result = new Vector2(0f, 0f) },
            new { what = "exactly as wide", view = new Rect(0f, 0f, 100f, 70f), always = false, result = new Vector2(0f, 0f) },
            new { what = "one pixel wider", view = new Rect(0f, 0f, 101f, 60f), always = false, result = new Vector2(1f, 0f) },
            new { what = "wider, then taller than the rest", view = new Rect(0f, 0f, 101f, 70f), always = false, result = new Vector2(14f, 3f) },
            new { what = "taller, then wider than the rest", view = new Rect(0f, 0f, 90f, 81f), always = false, result = new Vector2(3f, 14f) },
            new { what = "taller, exactly as wide as the rest", view = new Rect(0f, 0f, 87f, 81f), always = false, result = new Vector2(0f, 1f) },
            new { what = "both always shown on a smaller view", view = new Rect(0f, 0f, 50f, 50f), always = true, result = new Vector2(0f, 0f) },
        };
        foreach (var c in cases)
        {
            Expect.Same(c.result, Area(Move(), far, c.view, c.always, c.always), c.what);
            Expect.Same(new Vector2(10f - c.result.x, 20f - c.result.y), s_Origin, c.what + ": content origin");
        }
    }

    public static void LayoutAndUsedEventsKeepTheCallersPosition()
    {
        Vector2 far = new Vector2(1000f, 1000f);
        Rect view = new Rect(0f, 0f, 300f, 300f);
        Expect.Same(far, Area(GUITestSupport.PointerEvent(EventType.Layout, 0f, 0f), far, view), "layout");
        Expect.Same(far, Area(GUITestSupport.PointerEvent(EventType.Used, 0f, 0f), far, view), "used");
        Expect.Same(new Vector2(0f, 0f), Area(Move(), new Vector2(5f, 5f), new Rect(0f, 0f, 50f, 50f)),
                    "no bars: 0 whatever the caller passed");
    }

    public static void TheScrollOffsetIsRoundedHalfToEven()
    {
        var cases = new[] {
            new { scroll = new Vector2(10.3f, 3.7f), viewX = 0f, offset = new Vector2(-10f, -4f) },
            new { scroll = new Vector2(10.3f, 3.7f), viewX = 5f, offset = new Vector2(-15f, -4f) },
            new { scroll = new Vector2(2.5f, 3.5f), viewX = 0f, offset = new Vector2(-2f, -4f) },
        };
        foreach (var c in cases)
        {
            Event layout = GUITestSupport.PointerEvent(EventType.Layout, 0f, 0f);
            Expect.Same(c.scroll, Area(layout, c.scroll, new Rect(c.viewX, 0f, 300f, 300f)), c.scroll + ": returned");
            Expect.Same(new Vector2(10f + c.offset.x, 20f + c.offset.y), s_Origin, c.scroll + " from " + c.viewX);
        }
    }

    // The control after a scroll area gets the same ID whether the area's bars
    // show or not: hidden bars still take their IDs.
    public static void HiddenBarsStillTakeTheirIDs()
    {
        var cases = new[] {
            new { what = "layout", type = EventType.Layout, view = new Rect(0f, 0f, 300f, 300f) },
            new { what = "no bars", type = EventType.PointerMove, view = new Rect(0f, 0f, 50f, 50f) },
            new { what = "both bars", type = EventType.PointerMove, view = new Rect(0f, 0f, 300f, 300f) },
            new { what = "one bar", type = EventType.PointerMove, view = new Rect(0f, 0f, 50f, 300f) },
        };
        int first = 0;
        foreach (var c in cases)
        {
            int id = GUITestPasses.Pass(GUITestSupport.PointerEvent(c.type, 0f, 0f), Skin(), () =>
            {
                GUI.BeginScrollArea(s_Area, Vector2.zero, c.view);
                GUI.EndScrollArea();
                return GUIUtility.NextControlID(4242, FocusKind.Passive);
            });
            if (first == 0)
                first = id;
            Expect.Equal(first, id, c.what);
        }
    }

    public static void TheWheelScrollsTheAreaUnderThePointer()
    {
        Rect view = new Rect(0f, 0f, 90f, 300f);
        var cases = new[] {
            new { what = "over the area", at = new Vector2(50f, 50f), used = true, next = new Vector2(0f, 20f) },
            new { what = "outside the area", at = new Vector2(200f, 50f), used = false, next = new Vector2(0f, 0f) },
        };
        foreach (var c in cases)
        {
            Area(Move(), Vector2.zero, view);
            Event wheel = GUITestPasses.ScrollEvent(c.at.x, c.at.y, new Vector2(0f, 1f));
            Area(wheel, Vector2.zero, view);
            Expect.Equal(c.used, wheel.storedType == EventType.Used, c.what + ": used");
            Expect.Same(c.next, Area(Move(), Vector2.zero, view), c.what + ": next begin");
            Expect.Same(Vector2.zero, Area(Move(), Vector2.zero, view), c.what + ": applied once");
        }
    }

    public static void RevealScrollsJustEnough()
    {
        var cases = new[] {
            new { what = "already visible", rect = new Rect(10f, 10f, 20f, 20f), scroll = new Vector2(0f, 0f) },
            new { what = "below", rect = new Rect(10f, 100f, 20f, 20f), scroll = new Vector2(0f, 53f) },
            new { what = "above", rect = new Rect(10f, -30f, 20f, 20f), scroll = new Vector2(0f, -30f) },
            new { what = "wider than the view", rect = new Rect(-10f, 0f, 200f, 10f), scroll = new Vector2(93f, 0f) },
        };
        foreach (var c in cases)
        {
            GUIScrollAreaState state = new GUIScrollAreaState();
            state.viewportRect = new Rect(0f, 0f, 87f, 67f);
            state.Reveal(c.rect);
            Expect.Same(c.scroll, state.scrollPosition, c.what);
            Expect.True(state.applyScroll, c.what + ": applied by the next begin");
        }
    }

    // Focus moving out of view inside a scroll area scrolls the area to it.
    public static void FocusMovedOnIsRevealedInItsScrollArea()
    {
        Rect view = new Rect(0f, 0f, 90f, 300f);
        int[] ids = new int[2];
        Func<bool> body = () =>
        {
            GUI.BeginScrollArea(s_Area, Vector2.zero, view);
            ids[0] = GUIUtility.NextControlID(0, FocusKind.Keyboard, new Rect(0f, 0f, 80f, 20f));
            ids[1] = GUIUtility.NextControlID(0, FocusKind.Keyboard, new Rect(0f, 200f, 80f, 20f));
            GUI.EndScrollArea();
            return true;
        };
        GUITestPasses.Pass(GUITestSupport.PointerEvent(EventType.Layout, 0f, 0f), Skin(), body);
        GUIUtility.keyboardFocusControl = ids[0];
        GUITestPasses.Pass(GUITestSupport.PointerEvent(EventType.KeyDown, 0f, 0f), Skin(), () =>
        {
            body();
            GUIUtility.MoveKeyboardFocusAndReveal(true);
            return true;
        });
        Expect.Equal(ids[1], GUIUtility.keyboardFocusControl, "focus moved on");
        // The viewport is 100 - 12 + 1 by 80 - 12 + 1: the field's bottom at 220 needs 151.
        Expect.Same(new Vector2(0f, 151f), Area(Move(), Vector2.zero, view), "scrolled to the field");
        GUIUtility.keyboardFocusControl = 0;
    }

    // A scroll area left open by an exception every frame leaves nothing on
    // the stack after each pass, and later areas pop their own states.
    public static void ExceptionsInsideScrollAreasLeaveTheStackEmpty()
    {
        IDList list = GUIUtility.GetInGameWindowsIDList();
        Rect view = new Rect(0f, 0f, 300f, 300f);
        for (int frame = 0; frame < 100; ++frame)
        {
            Exception thrown = null;
            GUITestSupport.CallPrivate(typeof(GUIUtility), "BeginGUI", Move(), 0, 0, false, list);
            try
            {
                GUI.SetCurrentSkin(Skin());
                GUI.BeginScrollArea(s_Area, Vector2.zero, view);
                GUI.BeginScrollArea(s_Area, Vector2.zero, view);
                if (frame % 2 == 0)
                    throw new InvalidOperationException("leaving OnGUI");
                GUIUtility.ExitGUI();
            }
            catch (Exception e)
            {
                thrown = e;
            }
            bool quiet = (bool)GUITestSupport.CallPrivate(typeof(GUIUtility), "EndGUIFromException", thrown);
            Expect.Equal(frame % 2 != 0, quiet, "frame " + frame + ": an exit ends quietly");
            Expect.Equal(0, OpenAreas(), "frame " + frame + ": no area left open");
        }
        GUITestPasses.Pass(Move(), Skin(), () =>
        {
            GUI.BeginScrollArea(s_Area, Vector2.zero, view);
            object outer = TopState();
            GUI.BeginScrollArea(new Rect(0f, 0f, 50f, 50f), Vector2.zero, view);
            object inner = TopState();
            Expect.True(!ReferenceEquals(outer, inner), "each area has its state");
            GUI.EndScrollArea();
            Expect.True(ReferenceEquals(outer, TopState()), "the inner end pops the inner area");
            GUI.EndScrollArea();
            Expect.True(TopState() == null, "none open");
            Expect.Throws<InvalidOperationException>(() => GUI.EndScrollArea(), "an end with none open");
            return true;
        });
    }

    public static void AGroupMovesTheOriginUntilItsEnd()
    {
        GUITestPasses.Pass(Move(), Skin(), () =>
        {
            GUI.BeginClipGroup(new Rect(30f, 40f, 50f, 50f));
            Expect.Same(new Vector2(30f, 40f), GUIClip.Unclip(Vector2.zero), "inside");
            GUI.BeginClipGroup(new Rect(5f, 6f, 10f, 10f), "titled");
            Expect.Same(new Vector2(35f, 46f), GUIClip.Unclip(Vector2.zero), "nested");
            GUI.EndClipGroup();
            GUI.EndClipGroup();
            Expect.Same(Vector2.zero, GUIClip.Unclip(Vector2.zero), "after");
            return true;
        });
    }
}
