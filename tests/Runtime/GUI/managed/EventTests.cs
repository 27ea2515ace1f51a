using System;
using System.Collections.Generic;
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
            { "65", "type 4 modifiers 0 key 65 char 0" },
        };
        for (int i = 0; i < cases.GetLength(0); ++i)
            Expect.Equal(cases[i, 1], Describe(Event.ParseKeyString(cases[i, 0])), cases[i, 0]);
        Expect.Equal(Describe(Event.ParseKeyString("=")), Describe(Event.ParseKeyString("[=]")), "two names of equals");
        Expect.Equal(Describe(Event.ParseKeyString("page up")), Describe(Event.ParseKeyString("pgup")), "page up");
        Expect.Equal(Describe(Event.ParseKeyString("page down")), Describe(Event.ParseKeyString("pgdown")), "page down");
    }

    // A name that is no key, also a number beyond the key codes' range, is
    // logged and gives a key-down event with key code 0.
    public static void UnknownKeyNamesAreLoggedAndGiveKeyZero()
    {
        var cases = new[] {
            new { key = "nosuchkey", name = "nosuchkey", modifiers = 0 },
            new { key = "#", name = "", modifiers = 1 },
            new { key = "99999999999", name = "99999999999", modifiers = 0 },
            new { key = "^-99999999999", name = "-99999999999", modifiers = 2 },
        };
        List<string> errors = new List<string>();
        Application.RegisterLogCallback((text, stack, type) => errors.Add(text));
        try
        {
            foreach (var c in cases)
            {
                errors.Clear();
                Event e = Event.ParseKeyString(c.key);
                Expect.Equal("type 4 modifiers " + c.modifiers + " key 0 char 0", Describe(e), c.key);
                Expect.Equal(1, errors.Count, c.key + ": one error");
                Expect.True(errors.Count == 1 && errors[0].EndsWith("'" + c.name + "'"), c.key + ": the error names the key");
            }
        }
        finally
        {
            Application.RegisterLogCallback(null);
        }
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

    // The type of the current event as the running GUI and one control see it,
    // with the pointer inside or outside the current clip. Control 5 holds the
    // mouse capture (when capture is 5), control 7 the keyboard focus.
    public static void TypesAsTheClipAndTheControlsSeeThem()
    {
        var cases = new[] {
            new { what = "press outside, no capture", type = 0, inside = false, capture = 0, enabled = true, control = 5, effective = 11, forControl = 11 },
            new { what = "press inside, no capture", type = 0, inside = true, capture = 0, enabled = true, control = 9, effective = 0, forControl = 0 },
            new { what = "press outside, for the capture control", type = 0, inside = false, capture = 5, enabled = true, control = 5, effective = 11, forControl = 0 },
            new { what = "press outside, for another control", type = 0, inside = false, capture = 5, enabled = true, control = 9, effective = 11, forControl = 11 },
            new { what = "drag outside, for the capture control", type = 3, inside = false, capture = 5, enabled = true, control = 5, effective = 3, forControl = 3 },
            new { what = "drag outside, for another control", type = 3, inside = false, capture = 5, enabled = true, control = 9, effective = 3, forControl = 11 },
            new { what = "release outside, for the capture control", type = 1, inside = false, capture = 5, enabled = true, control = 5, effective = 11, forControl = 1 },
            new { what = "move outside, no capture", type = 2, inside = false, capture = 0, enabled = true, control = 9, effective = 2, forControl = 2 },
            new { what = "type 9 outside", type = 9, inside = false, capture = 0, enabled = true, control = 9, effective = 11, forControl = 11 },
            new { what = "type 10 outside", type = 10, inside = false, capture = 0, enabled = true, control = 9, effective = 11, forControl = 11 },
            new { what = "type 9 inside", type = 9, inside = true, capture = 0, enabled = true, control = 9, effective = 9, forControl = 9 },
            new { what = "key outside, no capture", type = 4, inside = false, capture = 0, enabled = true, control = 9, effective = 4, forControl = 4 },
            new { what = "key outside, for the focus control", type = 4, inside = false, capture = 5, enabled = true, control = 7, effective = 4, forControl = 4 },
            new { what = "key up outside, for the capture control", type = 5, inside = false, capture = 5, enabled = true, control = 5, effective = 5, forControl = 5 },
            new { what = "key outside, for another control", type = 4, inside = false, capture = 5, enabled = true, control = 9, effective = 4, forControl = 11 },
            new { what = "scroll outside, for the focus control", type = 6, inside = false, capture = 5, enabled = true, control = 7, effective = 6, forControl = 6 },
            new { what = "key inside, for another control", type = 4, inside = true, capture = 5, enabled = true, control = 9, effective = 4, forControl = 4 },
            new { what = "key, GUI disabled, for the focus control", type = 4, inside = true, capture = 5, enabled = false, control = 7, effective = 11, forControl = 11 },
            new { what = "repaint outside, for another control", type = 7, inside = false, capture = 5, enabled = true, control = 9, effective = 7, forControl = 7 },
        };
        Event previous = Event.currentEvent;
        bool enabled = GUI.GetEnabled();
        int focus = GUIUtility.keyboardFocusControl;
        try
        {
            GUIUtility.keyboardFocusControl = 7;
            foreach (var c in cases)
            {
                Event e = new Event();
                GUIClip.Begin(e, e.storedType);
                // The pointer at the origin lies outside a clip that starts at (50, 60).
                GUIClip.Push(e, EventType.PointerDown, c.inside ? new Rect(0f, 0f, 100f, 100f) : new Rect(50f, 60f, 100f, 100f),
                             Vector2.zero, Vector2.zero, false);
                e.storedType = (EventType)c.type;
                Event.currentEvent = e;
                GUI.SetEnabled(c.enabled);
                GUIUtility.mouseCaptureControl = c.capture;
                Expect.Equal(c.effective, (int)e.type, c.what + ": effective type");
                Expect.Equal(c.forControl, (int)e.TypeForControl(c.control), c.what + ": type for the control");
                GUI.SetEnabled(true);
                GUIUtility.mouseCaptureControl = 0;
                GUIClip.Pop(e, EventType.PointerDown);
                GUIClip.End(EventType.PointerDown);
            }
        }
        finally
        {
            GUI.SetEnabled(enabled);
            GUIUtility.mouseCaptureControl = 0;
            GUIUtility.keyboardFocusControl = focus;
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
