using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using VeltoEngine;

// The fake on-screen keyboard and the text layout cache of the test binary.
public static class TextFieldTestHooks
{
    // What the keyboard holds now and whether it reports done.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetKeyboard(string text, bool done);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int KeyboardOpens();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string LastOpenedText();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool LastOpenedSecure();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool LastOpenedMultiline();

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ForgetLaidOutTexts();

    // True when a style laid the text out since the last forget.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool WasLaidOut(string text);
}

// Text fields, areas and password fields driven by a fake keyboard: presses
// open it, repaints copy its text, done sets the changed flag; the password
// mask; the layout forms.
public static class TextFieldTests
{
    private static readonly Rect s_First = new Rect(20f, 40f, 120f, 24f);
    private static readonly Rect s_Second = new Rect(20f, 80f, 120f, 24f);
    private static readonly GUIStyle s_Style = new GUIStyle();

    private static object CallPrivate(string method, params object[] arguments)
    {
        MethodInfo info = typeof(GUIUtility).GetMethod(method, BindingFlags.NonPublic | BindingFlags.Static);
        return info.Invoke(null, arguments);
    }

    private static int HotTextField
    {
        get { return (int)HotTextFieldInfo().GetValue(null); }
        set { HotTextFieldInfo().SetValue(null, value); }
    }

    private static FieldInfo HotTextFieldInfo()
    {
        return typeof(GUI).GetField("hotTextField", BindingFlags.NonPublic | BindingFlags.Static);
    }

    private static Event MakeEvent(EventType type, float x, float y)
    {
        Event evt = new Event();
        evt.storedType = type;
        typeof(Event).GetField("m_MousePosition", BindingFlags.NonPublic | BindingFlags.Instance)
            .SetValue(evt, new Vector2(x, y));
        return evt;
    }

    private static Event Press(Rect at)
    {
        return MakeEvent(EventType.PointerDown, at.x + 5f, at.y + 5f);
    }

    private static Event Repaint()
    {
        return MakeEvent(EventType.Repaint, 0f, 0f);
    }

    private static Event Layout()
    {
        return MakeEvent(EventType.Layout, 0f, 0f);
    }

    // One pass with the event, with or without automatic layout; the body
    // runs inside it. GUI.GetChanged() is read before the pass ends.
    private static T Pass<T>(Event evt, bool layout, Func<T> body)
    {
        IDList list = GUIUtility.GetInGameWindowsIDList();
        CallPrivate("BeginGUI", evt, 0, 0, layout, list);
        try
        {
            return body();
        }
        finally
        {
            CallPrivate("EndGUI", layout, false, list);
        }
    }

    private static T Pass<T>(Event evt, Func<T> body)
    {
        return Pass(evt, false, body);
    }

    private static string Field(Event evt, string text)
    {
        return Pass(evt, () => GUI.EditTextField(s_First, text, s_Style));
    }

    private static string Password(Event evt, string password, out bool changed)
    {
        bool after = false;
        string result = Pass(evt, () =>
        {
            string typed = GUI.EditPasswordField(s_First, password, '*', s_Style);
            after = GUI.GetChanged();
            return typed;
        });
        changed = after;
        return result;
    }

    // The editing states of the pass's first keyboard controls without a hint.
    private static TextEditingState[] States(int count)
    {
        return Pass(Layout(), () =>
        {
            TextEditingState[] states = new TextEditingState[count];
            for (int i = 0; i < count; ++i)
                states[i] = (TextEditingState)GUIUtility.ObtainStateObject(typeof(TextEditingState),
                    GUIUtility.NextControlID(FocusKind.Keyboard, s_First));
            return states;
        });
    }

    private static TextEditingState FirstState()
    {
        return States(1)[0];
    }

    // No field holds a keyboard and no control is captured.
    private static void Reset()
    {
        foreach (TextEditingState state in States(3))
            state.onScreenKeyboard = null;
        HotTextField = -1;
        GUIUtility.mouseCaptureControl = 0;
        TextFieldTestHooks.SetKeyboard("", false);
    }

    public static void AFieldCutsItsTextToTheMaximumLengthOnAnyEvent()
    {
        Reset();
        var cases = new[] {
            new { what = "layout", evt = Layout(), max = 4, expected = "0123" },
            new { what = "repaint", evt = Repaint(), max = 4, expected = "0123" },
            new { what = "no limit", evt = Layout(), max = -1, expected = "0123456789" },
            new { what = "other negative", evt = Layout(), max = -7, expected = "0123456789" },
            new { what = "zero", evt = Layout(), max = 0, expected = "" },
        };
        foreach (var c in cases)
        {
            string result = Pass(c.evt, () => GUI.EditTextField(s_First, "0123456789", c.max, s_Style));
            Expect.Equal(c.expected, result, c.what);
        }
    }

    public static void AFieldOutsideAPassRaises()
    {
        // The control ID is taken first: there is no ID list outside a pass.
        string raised = "nothing";
        try
        {
            GUI.EditTextField(s_First, "abc", s_Style);
        }
        catch (NullReferenceException)
        {
            raised = "NullReferenceException";
        }
        Expect.Equal("NullReferenceException", raised, "needs a pass");
    }

    public static void ATextFieldFollowsTheKeyboardAndChangesWhenDone()
    {
        Reset();
        int opens = TextFieldTestHooks.KeyboardOpens();
        Event press = Press(s_First);
        int id = Pass(press, () =>
        {
            GUI.EditTextField(s_First, "hello", s_Style);
            return GUIUtility.keyboardFocusControl;
        });
        Expect.Equal(opens + 1, TextFieldTestHooks.KeyboardOpens(), "the press opens the keyboard");
        Expect.Equal("hello", TextFieldTestHooks.LastOpenedText(), "with the field's text");
        Expect.False(TextFieldTestHooks.LastOpenedSecure(), "not secure");
        Expect.False(TextFieldTestHooks.LastOpenedMultiline(), "single line");
        Expect.True(press.storedType == EventType.Used, "the press is used");
        Expect.Equal(id, GUIUtility.mouseCaptureControl, "the field captures the mouse");
        Expect.Equal(id, HotTextField, "the field is the hot text field");

        // Each step: the keyboard's text and done state, the event, what the
        // field returns and the changed flag after it.
        var steps = new[] {
            new { what = "typing, layout", keyboard = "hello w", done = false, evt = Layout(), text = "hello", changed = false },
            new { what = "typing, repaint", keyboard = "hello w", done = false, evt = Repaint(), text = "hello w", changed = false },
            new { what = "done, repaint", keyboard = "hello world", done = true, evt = Repaint(), text = "hello world", changed = true },
            new { what = "after done", keyboard = "ignored", done = true, evt = Repaint(), text = "hello world", changed = false },
        };
        string value = "hello";
        foreach (var s in steps)
        {
            TextFieldTestHooks.SetKeyboard(s.keyboard, s.done);
            bool changed = false;
            value = Pass(s.evt, () =>
            {
                string typed = GUI.EditTextField(s_First, value, s_Style);
                changed = GUI.GetChanged();
                return typed;
            });
            Expect.Equal(s.text, value, s.what);
            Expect.Equal(s.changed, changed, s.what + ": changed");
        }
        Expect.Equal(id, GUIUtility.mouseCaptureControl, "the field never releases the capture");
    }

    public static void TheKeyboardTextIsCutToTheMaximumLength()
    {
        Reset();
        Pass(Press(s_First), () => GUI.EditTextField(s_First, "ab", 3, s_Style));
        TextFieldTestHooks.SetKeyboard("abcdef", false);
        Expect.Equal("abc", Pass(Repaint(), () => GUI.EditTextField(s_First, "ab", 3, s_Style)), "cut");
    }

    public static void APressOutsideLeavesCaptureKeyboardAndEventAlone()
    {
        Reset();
        GUIUtility.mouseCaptureControl = 77;
        int opens = TextFieldTestHooks.KeyboardOpens();
        Event press = MakeEvent(EventType.PointerDown, 300f, 300f);
        Field(press, "abc");
        Expect.Equal(77, GUIUtility.mouseCaptureControl, "capture untouched");
        Expect.Equal(-1, HotTextField, "no hot text field");
        Expect.Equal(opens, TextFieldTestHooks.KeyboardOpens(), "no keyboard");
        Expect.True(press.storedType == EventType.PointerDown, "the event is not used");
    }

    public static void APressOnASecondFieldDetachesTheFirst()
    {
        Reset();
        string first = "one";
        string second = "two";
        Func<Event, int> frame = evt => Pass(evt, () =>
        {
            first = GUI.EditTextField(s_First, first, s_Style);
            second = GUI.EditTextField(s_Second, second, s_Style);
            return 0;
        });
        frame(Press(s_First));
        TextFieldTestHooks.SetKeyboard("one more", false);
        frame(Repaint());
        Expect.Equal("one more", first, "the first follows its keyboard");
        frame(Press(s_Second));
        Expect.Equal("two", TextFieldTestHooks.LastOpenedText(), "the second opens with its text");
        TextFieldTestHooks.SetKeyboard("two more", false);
        frame(Repaint());
        Expect.Equal("one more", first, "the first keeps what it had");
        Expect.Equal("two more", second, "only the second follows the keyboard");
    }

    public static void ATextAreaOpensAMultiLineKeyboard()
    {
        Reset();
        Pass(Press(s_First), () => GUI.EditTextArea(s_First, "line\nnext", s_Style));
        Expect.True(TextFieldTestHooks.LastOpenedMultiline(), "multi-line");
        Expect.Equal("line\nnext", TextFieldTestHooks.LastOpenedText(), "with the area's text");
        TextFieldTestHooks.SetKeyboard("line\nnext\nthird", true);
        Expect.Equal("line\nnext\nthird", Pass(Repaint(), () => GUI.EditTextArea(s_First, "line\nnext", s_Style)),
            "the area takes the keyboard's text");
    }

    public static void TheContentFormShowsTheImageAndReturnsTheText()
    {
        Reset();
        GUIContent content = new GUIContent("pic");
        Pass(Press(s_First), () => GUI.EditTextField(s_First, content, -1, s_Style));
        TextFieldTestHooks.SetKeyboard("picture", true);
        Expect.Equal("picture", Pass(Repaint(), () => GUI.EditTextField(s_First, content, -1, s_Style)), "edited text");
        Expect.Equal("pic", content.text, "the caller's content is not changed");
    }

    public static void TheMaskRepeatsOnRepaintsAndPressesOnly()
    {
        var cases = new[] {
            new { type = EventType.Repaint, expected = "####" },
            new { type = EventType.PointerDown, expected = "####" },
            new { type = EventType.Layout, expected = "pass" },
            new { type = EventType.KeyDown, expected = "pass" },
        };
        foreach (var c in cases)
        {
            Event evt = MakeEvent(c.type, 0f, 0f);
            string shown = Pass(evt, () => (string)typeof(GUI).GetMethod("MaskedPasswordText",
                BindingFlags.NonPublic | BindingFlags.Static).Invoke(null, new object[] { "pass", '#' }));
            Expect.Equal(c.expected, shown, c.type.ToString());
        }
    }

    // The field never draws the typed password: while the keyboard holds
    // "secret" only mask characters are laid out, and the password given is
    // returned until the keyboard is done.
    public static void APasswordFieldDrawsOnlyMaskCharacters()
    {
        Reset();
        bool changed;
        Password(Press(s_First), "pw", out changed);
        Expect.Equal("pw", TextFieldTestHooks.LastOpenedText(), "the keyboard starts with the password");
        Expect.True(TextFieldTestHooks.LastOpenedSecure(), "secure");

        TextFieldTestHooks.SetKeyboard("secret", false);
        TextFieldTestHooks.ForgetLaidOutTexts();
        string result = Password(Repaint(), "pw", out changed);
        Expect.Equal("pw", result, "the password given while typing");
        Expect.False(changed, "not changed while typing");
        Expect.True(TextFieldTestHooks.WasLaidOut("******"), "one mask per typed character");
        Expect.False(TextFieldTestHooks.WasLaidOut("secret"), "the typed password is never drawn");

        TextFieldTestHooks.SetKeyboard("secret", true);
        TextFieldTestHooks.ForgetLaidOutTexts();
        result = Password(Repaint(), "pw", out changed);
        Expect.Equal("secret", result, "the typed password when done");
        Expect.True(changed, "changed when done");
        Expect.False(TextFieldTestHooks.WasLaidOut("secret"), "not drawn when done either");

        TextFieldTestHooks.ForgetLaidOutTexts();
        result = Password(Repaint(), "secret", out changed);
        Expect.Equal("secret", result, "kept afterwards");
        Expect.True(TextFieldTestHooks.WasLaidOut("******"), "masked afterwards");
    }

    public static void APasswordFieldsStateCannotBeCopied()
    {
        Reset();
        bool changed;
        Password(Layout(), "hidden", out changed);
        TextEditingState state = FirstState();
        Expect.True(state.isPasswordField, "marked as a password");
        Expect.Equal("hidden", state.content.text, "the layout event carries the password");
        GUIUtility.systemCopyBuffer = "before";
        state.SelectAll();
        state.Copy();
        Expect.False(state.Cut(), "no cut");
        Expect.Equal("before", GUIUtility.systemCopyBuffer, "the copy buffer keeps its text");
        Field(Layout(), "plain");
        Expect.False(FirstState().isPasswordField, "a text field in its place is no password");
    }

    public static void APasswordFieldKeepsAnEarlierChange()
    {
        Reset();
        bool changed = Pass(Layout(), () =>
        {
            GUI.SetChanged(true);
            GUI.EditPasswordField(s_First, "pw", '*', s_Style);
            return GUI.GetChanged();
        });
        Expect.True(changed, "an earlier control's change stays");
    }

    public static void TheDefaultFormsUseTheSkinsStyles()
    {
        Reset();
        GUISkin skin = TestSkin();
        Pass(Press(s_First), () =>
        {
            GUI.SetCurrentSkin(skin);
            return GUI.EditTextField(s_First, "skinned");
        });
        Expect.Equal("skinned", TextFieldTestHooks.LastOpenedText(), "the field of the skin's style");
        TextEditingState state = FirstState();
        Expect.True(object.ReferenceEquals(skin.textFieldStyle, state.style), "the skin's text field style");
        Pass(Press(s_First), () =>
        {
            GUI.SetCurrentSkin(skin);
            return GUI.EditTextArea(s_First, "area");
        });
        Expect.True(object.ReferenceEquals(skin.textAreaStyle, FirstState().style), "the skin's text area style");
        Pass(Press(s_First), () =>
        {
            GUI.SetCurrentSkin(skin);
            return GUI.EditPasswordField(s_First, "pw", '*');
        });
        Expect.True(TextFieldTestHooks.LastOpenedSecure(), "the password form");
    }

    private static GUISkin TestSkin()
    {
        return GUIControlTests.Skin();
    }
}
