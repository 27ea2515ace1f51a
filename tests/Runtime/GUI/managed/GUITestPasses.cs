using System;
using System.Reflection;
using VeltoEngine;

// GUI passes framed as the engine frames them (with or without automatic
// layout), wheel events, a skin with sized scrollbars and a wall clock the
// tests step themselves, for the slider and scroll-area tests.
public static class GUITestPasses
{
    private static DateTime s_Now = new DateTime(2026, 1, 1, 12, 0, 0);

    public static object GetInternal(Type type, string property)
    {
        return type.GetProperty(property, BindingFlags.NonPublic | BindingFlags.Static).GetValue(null, null);
    }

    public static Event ScrollEvent(float x, float y, Vector2 delta)
    {
        Event evt = GUITestSupport.PointerEvent(EventType.Scroll, x, y);
        typeof(Event).GetField("m_Delta", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(evt, delta);
        return evt;
    }

    // One pass over the in-game windows' list with the event and the skin;
    // the body runs inside it.
    public static T Pass<T>(Event evt, GUISkin skin, Func<T> body)
    {
        return Pass(evt, skin, false, body);
    }

    // The same with automatic layout: the layout event's tree is laid out at
    // its end and used by the events after it.
    public static T Pass<T>(Event evt, GUISkin skin, bool useLayout, Func<T> body)
    {
        IDList list = GUIUtility.GetInGameWindowsIDList();
        GUITestSupport.CallPrivate(typeof(GUIUtility), "BeginGUI", evt, 0, 0, useLayout, list);
        try
        {
            GUI.SetCurrentSkin(skin);
            return body();
        }
        finally
        {
            GUITestSupport.CallPrivate(typeof(GUIUtility), "EndGUI", useLayout, false, list);
        }
    }

    // A skin whose scrollbars are 12 wide with a margin of 1 towards the
    // content: each bar takes 13.
    public static GUISkin NewScrollSkin()
    {
        GUISkin skin = GUITestSupport.NewSkin();
        GUITestSupport.SetStyleField(skin.horizontalScrollbarStyle, "m_FixedHeight", 12f);
        skin.horizontalScrollbarStyle.margin.top = 1;
        GUITestSupport.SetStyleField(skin.verticalScrollbarStyle, "m_FixedWidth", 12f);
        skin.verticalScrollbarStyle.margin.left = 1;
        return skin;
    }

    // ---- The fake clock ----

    public static DateTime now
    {
        get { return s_Now; }
    }

    public static void Advance(double milliseconds)
    {
        s_Now = s_Now.AddMilliseconds(milliseconds);
    }

    // Runs the body with the GUI reading the fake clock.
    public static void WithFakeClock(Action body)
    {
        PropertyInfo source = typeof(WallClock).GetProperty("source", BindingFlags.NonPublic | BindingFlags.Static);
        source.SetValue(null, (Func<DateTime>)(() => s_Now), null);
        try
        {
            body();
        }
        finally
        {
            source.SetValue(null, null, null);
        }
    }
}
