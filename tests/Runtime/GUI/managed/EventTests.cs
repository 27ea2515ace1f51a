using System;
using System.Reflection;
using VeltoEngine;

public static class EventTests
{
    private static string Describe(Event e)
    {
        return "type " + (int)e.storedType + " modifiers " + (int)e.modifiers + " key " + (int)e.keyCode +
               " char " + (int)e.character;
    }

    public static void KeyStringsParseToKeyDownEvents()
    {
        string[,] cases = {
            { "a", "type 4 modifiers 0 key 97 char 97" },
            { "#a", "type 4 modifiers 1 key 97 char 0" },
            { "A", "type 4 modifiers 0 key 97 char 97" },
            { "&^%#[0]", "type 4 modifiers 15 key 256 char 48" },
            { "&^%#up", "type 4 modifiers 79 key 273 char 0" },
            { "f12", "type 4 modifiers 64 key 293 char 0" },
            { "return", "type 4 modifiers 0 key 13 char 10" },
            { "space", "type 4 modifiers 0 key 32 char 32" },
            { "tab", "type 4 modifiers 0 key 9 char 0" },
            { "Backspace", "type 4 modifiers 64 key 8 char 0" },
            { "", "type 4 modifiers 0 key 0 char 0" },
            { "Escape", "type 4 modifiers 0 key 27 char 0" },
            { "KeypadMultiply", "type 4 modifiers 0 key 268 char 0" },
        };
        for (int i = 0; i < cases.GetLength(0); ++i)
            Expect.Equal(cases[i, 1], Describe(Event.ParseKeyString(cases[i, 0])), cases[i, 0]);
        Expect.Equal(Describe(Event.ParseKeyString("=")), Describe(Event.ParseKeyString("[=]")), "two names of equals");
        Expect.Equal(Describe(Event.ParseKeyString("page up")), Describe(Event.ParseKeyString("pgup")), "page up");
        Expect.Equal(Describe(Event.ParseKeyString("page down")), Describe(Event.ParseKeyString("pgdown")), "page down");
    }

    public static void MarkUsedMakesTheEventUsed()
    {
        Event previous = Event.currentEvent;
        bool enabled = GUI.GetEnabled();
        try
        {
            Event e = Event.ParseKeyString("a");
            Event.currentEvent = e;
            GUI.SetEnabled(false);
            Expect.Equal((int)EventType.Ignore, (int)e.type, "a key event reads as ignored while the GUI is disabled");
            e.MarkUsed();
            Expect.Equal((int)EventType.Used, (int)e.type, "used whatever the enabled flag");
            e.storedType = EventType.Repaint;
            Expect.Equal((int)EventType.Repaint, (int)e.type, "repaint passes a disabled GUI");
        }
        finally
        {
            GUI.SetEnabled(enabled);
            Event.currentEvent = previous;
        }
    }

    public static void KeyEventsCompareByKeyAndModifiers()
    {
        Event a = Event.ParseKeyString("#a");
        Event b = Event.ParseKeyString("#a");
        Event c = Event.ParseKeyString("a");
        Expect.True(a.Equals(b), "same key and modifiers");
        Expect.Equal(a.GetHashCode(), b.GetHashCode(), "equal hashes");
        Expect.False(a.Equals(c), "other modifiers");
        Expect.False(a.Equals(null), "not null");
        Expect.Equal(97 * 37 | 1, a.GetHashCode(), "key code times 37, or the modifiers");
        Event repaint = new Event();
        repaint.storedType = EventType.Repaint;
        Event other = new Event();
        other.storedType = EventType.Repaint;
        Expect.False(repaint.Equals(other), "two repaints are never equal");
        Expect.True(repaint.Equals(repaint), "but each equals itself");
        Expect.Equal("Repaint", repaint.ToString(), "a repaint's text is its type");
    }

    public static void ANewEventIsAllZero()
    {
        Event e = new Event();
        Expect.Equal((int)EventType.PointerDown, (int)e.storedType, "type 0");
        Expect.Same(Vector2.zero, e.mousePosition, "no position");
        FieldInfo button = typeof(Event).GetField("m_Button", BindingFlags.NonPublic | BindingFlags.Instance);
        Expect.Equal(0, (int)button.GetValue(e), "button 0");
        Expect.True(e.isPointerEvent, "a pointer event");
        Expect.False(e.isKeyEvent, "not a key event");
    }
}
